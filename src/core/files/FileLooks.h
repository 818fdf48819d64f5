#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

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
    struct Look {
        std::string path;
        bool known = false; // whether the status could be had
        std::optional<ostrel::disk_entries::FileStamp>
            stamp; // none when nothing was there, or the status was not known
        bool operator==(const Look&) const = default;
        // Whether a look at the same file now (`now`) tells what this one told, whatever path each was taken by; as
        // for matchDisk, a status that could not be had then and cannot be had now counts as the same.
        bool tellsSameAs(const Look& now) const { return known == now.known && stamp == now.stamp; }
    };

    // Looks at the path now; never raises.
    static Look lookAt(const std::string& path);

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
