/*
 * Keeps a stamp for each path a reading looked at and compares it with a fresh look later, to tell
 * whether what was read still holds.
 */
#include "model/sources/SourceFingerprint.h"

#include "core/files/DiskEntries.h"

namespace ostrel {

SourceFingerprint::SourceFingerprint(FileTimePoint readingStart) : readingStart(readingStart) {}

SourceFingerprint::Look SourceFingerprint::lookAt(const std::string& path) {
    Look look;
    look.path = path;
    look.unknown = !disk_entries::getFileStamp(path, look.stamp).ok();
    return look;
}

void SourceFingerprint::add(const std::string& path) {
    looks.push_back(lookAt(path));
}

bool SourceFingerprint::matchesDisk() const {
    for (const Look& look : looks) {
        const Look now = lookAt(look.path);
        // Two empty stamps compare equal, so a path that was missing and still is counts as a
        // match.
        if (look.unknown || now.unknown || now.stamp != look.stamp) {
            return false;
        }
    }
    return true;
}

bool SourceFingerprint::isSettled() const {
    for (const Look& look : looks) {
        // With a start at 10 s, a file changed at 8 s is settled and one changed at 9 s is not.
        if (look.unknown || (look.stamp && look.stamp->modified > readingStart - kCoarsestFileTime)) {
            return false;
        }
    }
    return true;
}

std::int64_t SourceFingerprint::bytesNow() const {
    std::int64_t bytes = 0;
    for (const Look& look : looks) {
        const Look now = lookAt(look.path);
        bytes += now.stamp && now.stamp->regular ? now.stamp->size : 0;
    }
    return bytes;
}

} // namespace ostrel
