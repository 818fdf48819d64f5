#include "core/files/FileLooks.h"

#include <chrono>
#include <utility>

namespace {

FileTimePoint clockNow() {
    return std::chrono::time_point_cast<std::chrono::nanoseconds>(std::chrono::system_clock::now());
}

} // namespace

FileLooks::Look FileLooks::lookAt(const std::string& path) {
    Look look;
    look.path = path;
    look.takenAt = clockNow();
    look.known = ostrel::disk_entries::getFileStamp(path, look.stamp).ok();
    if (!look.known) {
        look.stamp.reset();
    }
    return look;
}

bool FileLooks::Look::withinClockTick() const {
    // The status change time, which no program sets: a write that put back the modification time still moves it.
    return stamp && takenAt < std::max(stamp->statusChanged, stamp->modified) + kClockTick;
}

bool FileLooks::Look::stillHeld(const Look& now) const {
    if (tellsSameAs(now)) {
        if (!content || !withinClockTick()) {
            return true;
        }
    } else if (!content || !(known && now.known && stamp && now.stamp && stamp->modified == now.stamp->modified &&
                             stamp->size == now.stamp->size && stamp->device == now.stamp->device &&
                             stamp->inode == now.stamp->inode)) {
        return false;
    }
    // Within the clock's tick, or only the status change time moved (the file's permissions changed, or a write that
    // put back the modification time): the bytes tell.
    return ostrel::content_digest::ofFile(now.path.empty() ? path : now.path) == content;
}

bool FileLooks::Look::confirm(const Look& now) {
    if (!stillHeld(now)) {
        return false;
    }
    if (content && withinClockTick()) {
        // Read just now, after `now` was taken: a write after that look would have given another stamp, if the disk's
        // clock had passed the file's last change by then.
        Look settled = *this;
        settled.takenAt = now.takenAt;
        if (!settled.withinClockTick()) {
            takenAt = now.takenAt;
        }
    }
    return true;
}

bool FileLooks::matchDisk() const {
    return !firstChanged().has_value();
}

std::optional<std::string> FileLooks::firstChanged() const {
    for (const Look& look : taken) {
        if (lookAt(look.path) != look) {
            return look.path;
        }
    }
    return std::nullopt;
}
