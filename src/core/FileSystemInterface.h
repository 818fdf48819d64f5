#pragma once

#include <cstdint>
#include <istream>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "core/DiskEntries.h"
#include "core/FileTimePoint.h"
#include "core/FileWriting.h"
#include "core/WriteResult.h"

// The one place where the studio touches the disk and works on path text, as its callers know it. It keeps no state:
// any thread may call anything, and code without a shared instance may make a temporary one. Each job is a class of
// its own, which this one hands every call to, where each operation is described:
// - PathText: paths as text, and their canonical forms;
// - DiskEntries: what is at a path, and the folders and entries themselves;
// - FileReading: the reads, on ReadableFile, answering with a ReadResult (here a throw, a refusal text or -1, as
//   callers expect them);
// - FileWriting: the one door every file is written through, answering with a WriteResult;
// - PlacesAndTimes: the executable's and the settings' folders, dates and times for the user.
class FileSystemInterface {
public:
    using TimePoint = FileTimePoint;
    using Access = FileWriting::Access;
    using FileStamp = DiskEntries::FileStamp;

    FileSystemInterface() = default;
    virtual ~FileSystemInterface() = default;

    // --- Paths and names (PathText; getDirectoryPath: DiskEntries)

    std::string getFileExtension(const std::string& path) const;
    std::string getFileName(const std::string& path) const;
    std::string getParentPath(const std::string& path) const;
    std::string getDirectoryPath(const std::string& path) const;
    std::string normalizePath(std::string path) const;
    std::string joinPaths(std::vector<std::string> pieces) const;
    std::string relativizeToProject(const std::string& path, const std::string& projectFolder) const;
    std::string resolveFromProject(const std::string& path, const std::string& projectFolder) const;
    std::string resolvedPath(const std::string& path) const;
    bool liesInside(const std::string& path, const std::string& folder) const;
    std::optional<std::string> weaklyCanonical(const std::string& path) const;

    // --- Queries (DiskEntries; mayWrite: FileWriting; getFileSize: FileReading, -1 when the file is not read)

    bool pathExists(const std::string& path) const;
    bool entryExists(const std::string& path) const;
    bool isLink(const std::string& path) const;
    bool isFolder(const std::string& path) const;
    bool isMissing(const std::string& path) const;
    bool sameEntry(const std::string& first, const std::string& second) const;
    std::optional<std::string> followLinks(const std::string& path, std::string* refusal = nullptr) const;
    std::string whyNotAFolder(const std::string& path) const;
    bool mayWrite(const std::string& path) const;
    TimePoint getFileModificationTime(const std::string& path) const;
    std::int64_t getFileSize(const std::string& path) const;
    std::optional<FileStamp> getFileStamp(const std::string& path) const;

    // --- Folders and files (DiskEntries)

    bool createDirectory(const std::string& path) const;
    bool deleteRecursively(const std::string& path, std::string* reason = nullptr) const;
    bool renameFile(const std::string& currentPath, const std::string& newPath) const;
    void restrictToOwner(const std::string& path) const;
    std::vector<std::string> listFiles(const std::string& folder, const std::string& extension) const;
    std::vector<std::pair<std::string, std::string>> filesBelow(const std::string& folder) const;

    // --- Contents (FileReading)

    // The whole file as text; raises std::runtime_error "Failed to open file: <reason>" when it cannot be read, the
    // reason naming the file.
    std::string readFile(const std::string& path) const;
    // The whole file as bytes; raises std::runtime_error "Failed to open file: <reason>" as readFile does.
    std::vector<std::uint8_t> readBinFile(const std::string& path) const;
    // The file opened for reading raw bytes, owned by the caller; none when it cannot be opened, and `refusal`, when
    // given, then says why, naming the file.
    std::unique_ptr<std::istream> getFileStream(const std::string& path, std::string* refusal = nullptr) const;

    // --- Writes: the one door (FileWriting)

    WriteResult writeFile(const std::string& path, std::span<const char> bytes, Access access = Access::Default) const;
    WriteResult copyFile(const std::string& sourcePath, const std::string& targetPath,
                         Access access = Access::Default) const;
    WriteResult createFile(const std::string& path, std::span<const char> bytes, Access access = Access::Default) const;
    WriteResult createCopy(const std::string& sourcePath, const std::string& targetPath) const;
    WriteResult openForWriting(const std::string& path, bool replace, int& fd) const;

    // --- Places and time (PlacesAndTimes)

    std::string getExePath() const;
    std::string getConfigPath(const std::string& applicationName) const;
    std::string formatDate(TimePoint time) const;
    std::string formatTime(TimePoint time) const;
};
