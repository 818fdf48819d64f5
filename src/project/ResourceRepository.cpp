#include "project/ResourceRepository.h"

ResourceRepository::ResourceRepository(FileSystemInterface& fileSystem) : fileSystem(fileSystem) {}

ResourceRepository::~ResourceRepository() = default;

std::unique_ptr<std::ifstream> ResourceRepository::load(const std::string& path, std::string* refusal) const {
    return fileSystem.getFileStream(path, refusal);
}

std::int64_t ResourceRepository::getSize(const std::string& path) const {
    return fileSystem.getFileSize(path);
}

std::error_code ResourceRepository::save(const std::string& path, const std::vector<char>& bytes,
                                         FileSystemInterface::Access access) const {
    makeFolderOf(path);
    return fileSystem.tryWriteBinFile(path, bytes, access);
}

std::error_code ResourceRepository::create(const std::string& path, const std::vector<char>& bytes,
                                           FileSystemInterface::Access access) const {
    makeFolderOf(path);
    return fileSystem.tryCreateBinFile(path, bytes, access);
}

std::error_code ResourceRepository::createCopy(const std::string& sourcePath, const std::string& path) const {
    makeFolderOf(path);
    return fileSystem.tryCreateCopy(sourcePath, path);
}

void ResourceRepository::makeFolderOf(const std::string& path) const {
    // The parent of the file, never the path itself: a missing file without an extension is still a file to write.
    const std::string folder = fileSystem.getParentPath(path);
    if (!folder.empty() && !fileSystem.pathExists(folder)) {
        fileSystem.createDirectory(folder);
    }
}
