#include "core/files/FileLooks.h"

#include <exception>
#include <utility>

FileLooks::Look FileLooks::lookAt(const std::string& path) {
    Look look;
    look.path = path;
    try {
        look.stamp = DiskEntries().getFileStamp(path);
        look.known = true;
    } catch (const std::exception&) {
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
