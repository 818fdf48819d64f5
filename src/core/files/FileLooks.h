#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/FileTimePoint.h"
#include "core/files/ContentDigest.h"
#include "core/files/DiskEntries.h"

// The files one reading was made from, each with what a look at its status told just before it was read: its stamp,
// that nothing was there, or that the status could not be had. While every path tells the same again, the reading
// still holds: reading the files again would read what it read (barring two writes of one length within one tick of
// the file system's clock, the reading between them). Looking again reads no file's contents, only statuses.
//
// A path whose status could not be had then and cannot be had now counts as unchanged: it was not readable then
// and is not now, so a reading made again would leave it out again, as this one did.
class FileLooks {
public:
    // How long after a file's last change a write of the same length may leave its status as it was: disks that count
    // whole seconds (ext4 with small inodes, some network servers), and FAT, which counts two.
    static constexpr std::chrono::seconds kClockTick{2};

    struct Look {
        std::string path;
        bool known = false; // whether the status could be had
        std::optional<ostrel::disk_entries::FileStamp>
            stamp; // none when nothing was there, or the status was not known
        // The bytes a document was read from or saved as, for where the stamp alone cannot tell (see stillHeld);
        // none for a look at the status only.
        std::optional<ContentDigest> content;
        // When the status was looked at, by the system's clock. Not part of what the look tells.
        FileTimePoint takenAt{};

        // What the look tells: its path and what it found there, not when it was taken or what was read.
        bool operator==(const Look& other) const {
            return path == other.path && known == other.known && stamp == other.stamp;
        }
        // Whether a look at the same file now (`now`) tells what this one told, whatever path each was taken by; as
        // for matchDisk, a status that could not be had then and cannot be had now counts as the same.
        bool tellsSameAs(const Look& now) const { return known == now.known && stamp == now.stamp; }
        // Whether the status was looked at before the disk's clock had moved past the file's last change: a write of
        // the same length since may have left the same stamp.
        bool withinClockTick() const;
        // Whether the file, as the look `now` at it found it, still holds what this look saw: the statuses tell the
        // same and, where this one's status alone cannot tell (withinClockTick) and its bytes are known, the file's
        // bytes are read and found the same. Where only the status change time moved (new permissions), the bytes
        // decide alone. May read the file: call it beside the window's thread.
        bool stillHeld(const Look& now) const;
        // stillHeld; and once the bytes had to be read and were found the same by a look taken after the disk's clock
        // moved past the file's last change, this look counts as taken then, so that the next one reads nothing.
        bool confirm(const Look& now);
    };

    // Looks at the path now; never raises.
    static Look lookAt(const std::string& path);
    // The look at a file as a document was read from it or saved as: its stamp, taken at `takenAt`, and the digest
    // of the bytes the document holds, which `bytes` gives.
    template <typename Bytes>
    static Look ofDocument(std::string path, const ostrel::disk_entries::FileStamp& stamp, FileTimePoint takenAt,
                           const Bytes& bytes) {
        return Look{std::move(path), true, stamp, bytes(), takenAt};
    }

    void add(Look look) { taken.push_back(std::move(look)); }
    void add(const std::string& path) { add(lookAt(path)); }
    const std::vector<Look>& looks() const { return taken; }
    bool empty() const { return taken.empty(); }

    // Whether every path tells what it told, each looked at again.
    bool matchDisk() const;
    // The first path that tells otherwise now; none when every one tells the same.
    std::optional<std::string> firstChanged() const;

    bool operator==(const FileLooks&) const = default;

private:
    std::vector<Look> taken;
};
