/*
 * Turns a full path into calls on the file_reading, file_writing and disk_entries functions,
 * keeping no state between calls. Each of the three writing methods goes through makeFolderOf
 * first and returns its failure at once, so no write is tried where the folder could not be made.
 * Reading makes no folder.
 */
#include "project/ResourceRepository.h"

#include "core/files/DiskEntries.h"
#include "core/files/FileReading.h"
#include "core/files/FileWriting.h"
#include "core/files/PathText.h"

ResourceRepository::ResourceRepository() = default;

ResourceRepository::~ResourceRepository() = default;

std::unique_ptr<std::istream> ResourceRepository::load(const std::string& path, std::string* refusal) const {
    std::unique_ptr<std::istream> stream;
    // The reason is stored only on a failed open; after a success the caller's string keeps its
    // earlier text, so the stream tells the outcome.
    if (const ReadResult read = ostrel::file_reading::openStream(path, stream); !read.ok() && refusal != nullptr) {
        *refusal = read.reason();
    }
    return stream;
}

std::int64_t ResourceRepository::getSize(const std::string& path) const {
    // A failed measure gives -1 whatever it left in `size`, which keeps an empty file, 0, apart
    // from one that cannot be opened.
    std::int64_t size = -1;
    return ostrel::file_reading::measure(path, size).ok() ? size : -1;
}

WriteResult ResourceRepository::save(const std::string& path, const std::vector<char>& bytes,
                                     ostrel::file_writing::Access access,
                                     const ostrel::file_writing::Guard& guard) const {
    if (WriteResult made = makeFolderOf(path); !made.ok()) {
        return made;
    }
    return ostrel::file_writing::writeFile(path, bytes, access, guard);
}

WriteResult ResourceRepository::create(const std::string& path, const std::vector<char>& bytes,
                                       ostrel::file_writing::Access access) const {
    if (WriteResult made = makeFolderOf(path); !made.ok()) {
        return made;
    }
    return ostrel::file_writing::createFile(path, bytes, access);
}

WriteResult ResourceRepository::createCopy(const std::string& sourcePath, const std::string& path) const {
    if (WriteResult made = makeFolderOf(path); !made.ok()) {
        return made;
    }
    return ostrel::file_writing::createCopy(sourcePath, path);
}

WriteResult ResourceRepository::makeFolderOf(const std::string& path) const {
    // The parent of the file, never the path itself: a missing file without an extension is still a file to write.
    const std::string folder = ostrel::path_text::getParentPath(path);
    // A path with no parent part names no folder to make, so the write goes ahead.
    if (folder.empty()) {
        return WriteResult();
    }
    // A folder already there is refused, and is just what is needed.
    if (const EntryResult made = ostrel::disk_entries::createDirectory(folder); made.failed()) {
        // The folder's error code and message become the write's own, so callers handle one kind
        // of result.
        return WriteResult::failure(made.code(), made.message());
    }
    return WriteResult();
}
