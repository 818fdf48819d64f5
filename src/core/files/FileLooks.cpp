#include "core/files/FileLooks.h"

#include <utility>

FileLooks::Look FileLooks::lookAt(const std::string& path) {
    Look look;
    look.path = path;
    look.known = ostrel::disk_entries::getFileStamp(path, look.stamp).ok();
    if (!look.known) {
        look.stamp.reset();
    }
    return look;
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
