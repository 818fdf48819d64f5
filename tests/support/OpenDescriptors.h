#pragma once

#include <unistd.h>

#include <cstddef>
#include <filesystem>
#include <string>
#include <system_error>

namespace ostrel_test {

// How many of this process's open descriptors are on the folder or on something below it, as the system names what
// each one is open on (/proc/self/fd): what keeps the folder's disk from being unmounted.
inline std::size_t descriptorsOn(const std::filesystem::path& folder) {
    std::error_code error;
    const std::string root = std::filesystem::weakly_canonical(folder, error).string();
    std::size_t count = 0;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd", error)) {
        char target[4096];
        const ssize_t length = ::readlink(entry.path().c_str(), target, sizeof target - 1);
        if (length <= 0) {
            continue;
        }
        const std::string on(target, static_cast<std::size_t>(length));
        if (on == root || on.rfind(root + "/", 0) == 0) {
            ++count;
        }
    }
    return count;
}

} // namespace ostrel_test
