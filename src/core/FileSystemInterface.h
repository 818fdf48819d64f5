#pragma once

#include <cstdint>
#include <istream>
#include <memory>
#include <string>
#include <vector>

#include "core/DiskEntries.h"
#include "core/FileTimePoint.h"
#include "core/FileWriting.h"
#include "core/PathText.h"
#include "core/PlacesAndTimes.h"

// The one place where the studio touches the disk and works on path text, as its callers know it. It keeps no state:
// any thread may call anything, and code without a shared instance may make a temporary one. Each job is a class of
// its own, where each operation is described, and this one is all of them at once:
// - PathText: paths as text, and their canonical forms;
// - DiskEntries: what is at a path, and the folders and entries themselves;
// - FileReading: the reads, on ReadableFile, answering with a ReadResult (here, below, a throw, a refusal text or -1,
//   as callers expect them);
// - FileWriting: the one door every file is written through, answering with a WriteResult;
// - PlacesAndTimes: the executable's and the settings' folders, dates and times for the user.
class FileSystemInterface : public PathText, public DiskEntries, public FileWriting, public PlacesAndTimes {
public:
    using TimePoint = FileTimePoint;

    FileSystemInterface() = default;
    virtual ~FileSystemInterface() = default;

    // --- Contents (FileReading)

    // The file's size in bytes; -1 when it is not a regular file that can be opened.
    std::int64_t getFileSize(const std::string& path) const;
    // The whole file as text; raises std::runtime_error "Failed to open file: <reason>" when it cannot be read, the
    // reason naming the file.
    std::string readFile(const std::string& path) const;
    // The whole file as bytes; raises std::runtime_error "Failed to open file: <reason>" as readFile does.
    std::vector<std::uint8_t> readBinFile(const std::string& path) const;
    // The file opened for reading raw bytes, owned by the caller; none when it cannot be opened, and `refusal`, when
    // given, then says why, naming the file.
    std::unique_ptr<std::istream> getFileStream(const std::string& path, std::string* refusal = nullptr) const;
};
