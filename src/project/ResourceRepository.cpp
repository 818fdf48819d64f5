#include "project/ResourceRepository.h"

#include <filesystem>

#include "core/SystemErrorText.h"
#include "core/files/FileReading.h"

ResourceRepository::ResourceRepository() = default;

ResourceRepository::~ResourceRepository() = default;

std::unique_ptr<std::istream> ResourceRepository::load(const std::string& path, std::string* refusal) const {
    std::unique_ptr<std::istream> stream;
    if (const ReadResult read = FileReading().openStream(path, stream); !read.ok() && refusal != nullptr) {
        *refusal = read.reason();
    }
    return stream;
}

std::int64_t ResourceRepository::getSize(const std::string& path) const {
    std::int64_t size = -1;
    return FileReading().measure(path, size).ok() ? size : -1;
}

WriteResult ResourceRepository::save(const std::string& path, const std::vector<char>& bytes,
                                     FileWriting::Access access) const {
    if (WriteResult made = makeFolderOf(path); !made.ok()) {
        return made;
    }
    return writing.writeFile(path, bytes, access);
}

WriteResult ResourceRepository::create(const std::string& path, const std::vector<char>& bytes,
                                       FileWriting::Access access) const {
    if (WriteResult made = makeFolderOf(path); !made.ok()) {
        return made;
    }
    return writing.createFile(path, bytes, access);
}

WriteResult ResourceRepository::createCopy(const std::string& sourcePath, const std::string& path) const {
    if (WriteResult made = makeFolderOf(path); !made.ok()) {
        return made;
    }
    return writing.createCopy(sourcePath, path);
}

WriteResult ResourceRepository::makeFolderOf(const std::string& path) const {
    // The parent of the file, never the path itself: a missing file without an extension is still a file to write.
    const std::string folder = paths.getParentPath(path);
    try {
        if (!folder.empty() && !entries.pathExists(folder)) {
            entries.createDirectory(folder);
        }
    } catch (const std::filesystem::filesystem_error& error) {
        return WriteResult::failure(error.code(), ostrel::system_error_text::textOf(error));
    }
    return WriteResult();
}
