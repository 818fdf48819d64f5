#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/FileTimePoint.h"
#include "core/files/DiskEntries.h"

namespace ostrel {

// The files one reading of a block's source looked at (the source and every file its includes named, found or not),
// each with its stamp as it was looked at: device, inode, size and modification time. While every path still gives
// the same stamp, reading them again would read the same bytes, and a reading made from them still holds.
//
// Time stamps are as coarse as the file system keeps them (a few milliseconds, up to two seconds on some): a file
// written twice within one such step, to the same length, keeps its stamp. A reading that began within that step of a
// file's time is therefore not `settled`: its stamps cannot tell whether it saw the last write.
class SourceFingerprint {
public:
    // How close to a reading's start a file's time must lie for the reading to be unsettled.
    static constexpr std::chrono::seconds kCoarsestFileTime{2};

    // `readingStart` is taken before anything is looked at.
    explicit SourceFingerprint(FileTimePoint readingStart = FileTimePoint());

    // Looks at the path now, before it is read, and keeps its stamp (or that nothing is there).
    void add(const std::string& path);
    // Whether every path gives the stamp it gave, looking at each again.
    bool matchesDisk() const;
    // Whether no file's time lay within kCoarsestFileTime of the reading's start (or after it).
    bool isSettled() const;
    // The bytes of the paths that are regular files now, one that was missing included: about what reading them
    // again would read.
    std::int64_t bytesNow() const;

private:
    struct Look {
        std::string path;
        // None when nothing was there; `unknown` when the status could not be read (never matches).
        std::optional<disk_entries::FileStamp> stamp;
        bool unknown = false;
    };
    static Look lookAt(const std::string& path);

    FileTimePoint readingStart;
    std::vector<Look> looks;
};

} // namespace ostrel
