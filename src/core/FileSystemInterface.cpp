#include "core/FileSystemInterface.h"

#include <stdexcept>

#include "core/FileReading.h"
#include "core/PathText.h"
#include "core/PlacesAndTimes.h"

// --- Paths and names

std::string FileSystemInterface::getFileExtension(const std::string& path) const {
    return PathText().getFileExtension(path);
}

std::string FileSystemInterface::getFileName(const std::string& path) const {
    return PathText().getFileName(path);
}

std::string FileSystemInterface::getParentPath(const std::string& path) const {
    return PathText().getParentPath(path);
}

std::string FileSystemInterface::getDirectoryPath(const std::string& path) const {
    return DiskEntries().getDirectoryPath(path);
}

std::string FileSystemInterface::normalizePath(std::string path) const {
    return PathText().normalizePath(std::move(path));
}

std::string FileSystemInterface::joinPaths(std::vector<std::string> pieces) const {
    return PathText().joinPaths(std::move(pieces));
}

std::string FileSystemInterface::relativizeToProject(const std::string& path, const std::string& projectFolder) const {
    return PathText().relativizeToProject(path, projectFolder);
}

std::string FileSystemInterface::resolveFromProject(const std::string& path, const std::string& projectFolder) const {
    return PathText().resolveFromProject(path, projectFolder);
}

std::string FileSystemInterface::resolvedPath(const std::string& path) const {
    return PathText().resolvedPath(path);
}

bool FileSystemInterface::liesInside(const std::string& path, const std::string& folder) const {
    return PathText().liesInside(path, folder);
}

std::optional<std::string> FileSystemInterface::weaklyCanonical(const std::string& path) const {
    return PathText().weaklyCanonical(path);
}

// --- Queries

bool FileSystemInterface::pathExists(const std::string& path) const {
    return DiskEntries().pathExists(path);
}

bool FileSystemInterface::entryExists(const std::string& path) const {
    return DiskEntries().entryExists(path);
}

bool FileSystemInterface::isLink(const std::string& path) const {
    return DiskEntries().isLink(path);
}

bool FileSystemInterface::isFolder(const std::string& path) const {
    return DiskEntries().isFolder(path);
}

bool FileSystemInterface::isMissing(const std::string& path) const {
    return DiskEntries().isMissing(path);
}

bool FileSystemInterface::sameEntry(const std::string& first, const std::string& second) const {
    return DiskEntries().sameEntry(first, second);
}

std::optional<std::string> FileSystemInterface::followLinks(const std::string& path, std::string* refusal) const {
    return DiskEntries().followLinks(path, refusal);
}

std::string FileSystemInterface::whyNotAFolder(const std::string& path) const {
    return DiskEntries().whyNotAFolder(path);
}

bool FileSystemInterface::mayWrite(const std::string& path) const {
    return FileWriting().mayWrite(path);
}

FileSystemInterface::TimePoint FileSystemInterface::getFileModificationTime(const std::string& path) const {
    return DiskEntries().getFileModificationTime(path);
}

std::int64_t FileSystemInterface::getFileSize(const std::string& path) const {
    std::int64_t size = -1;
    return FileReading().measure(path, size).ok() ? size : -1;
}

std::optional<FileSystemInterface::FileStamp> FileSystemInterface::getFileStamp(const std::string& path) const {
    return DiskEntries().getFileStamp(path);
}

// --- Folders and files

bool FileSystemInterface::createDirectory(const std::string& path) const {
    return DiskEntries().createDirectory(path);
}

bool FileSystemInterface::deleteRecursively(const std::string& path, std::string* reason) const {
    return DiskEntries().deleteRecursively(path, reason);
}

bool FileSystemInterface::renameFile(const std::string& currentPath, const std::string& newPath) const {
    return DiskEntries().renameFile(currentPath, newPath);
}

void FileSystemInterface::restrictToOwner(const std::string& path) const {
    DiskEntries().restrictToOwner(path);
}

std::vector<std::string> FileSystemInterface::listFiles(const std::string& folder, const std::string& extension) const {
    return DiskEntries().listFiles(folder, extension);
}

std::vector<std::pair<std::string, std::string>> FileSystemInterface::filesBelow(const std::string& folder) const {
    return DiskEntries().filesBelow(folder);
}

// --- Contents

std::string FileSystemInterface::readFile(const std::string& path) const {
    std::string text;
    if (const ReadResult read = FileReading().readText(path, text); !read.ok()) {
        throw std::runtime_error("Failed to open file: " + read.reason());
    }
    return text;
}

std::vector<std::uint8_t> FileSystemInterface::readBinFile(const std::string& path) const {
    std::vector<std::uint8_t> bytes;
    if (const ReadResult read = FileReading().readBytes(path, bytes); !read.ok()) {
        throw std::runtime_error("Failed to open file: " + read.reason());
    }
    return bytes;
}

std::unique_ptr<std::istream> FileSystemInterface::getFileStream(const std::string& path, std::string* refusal) const {
    std::unique_ptr<std::istream> stream;
    if (const ReadResult read = FileReading().openStream(path, stream); !read.ok() && refusal != nullptr) {
        *refusal = read.reason();
    }
    return stream;
}

// --- Writes

WriteResult FileSystemInterface::writeFile(const std::string& path, std::span<const char> bytes, Access access) const {
    return FileWriting().writeFile(path, bytes, access);
}

WriteResult FileSystemInterface::copyFile(const std::string& sourcePath, const std::string& targetPath,
                                          Access access) const {
    return FileWriting().copyFile(sourcePath, targetPath, access);
}

WriteResult FileSystemInterface::createFile(const std::string& path, std::span<const char> bytes, Access access) const {
    return FileWriting().createFile(path, bytes, access);
}

WriteResult FileSystemInterface::createCopy(const std::string& sourcePath, const std::string& targetPath) const {
    return FileWriting().createCopy(sourcePath, targetPath);
}

WriteResult FileSystemInterface::openForWriting(const std::string& path, bool replace, int& fd) const {
    return FileWriting().openForWriting(path, replace, fd);
}

// --- Places and time

std::string FileSystemInterface::getExePath() const {
    return PlacesAndTimes().getExePath();
}

std::string FileSystemInterface::getConfigPath(const std::string& applicationName) const {
    return PlacesAndTimes().getConfigPath(applicationName);
}

std::string FileSystemInterface::formatDate(TimePoint time) const {
    return PlacesAndTimes().formatDate(time);
}

std::string FileSystemInterface::formatTime(TimePoint time) const {
    return PlacesAndTimes().formatTime(time);
}
