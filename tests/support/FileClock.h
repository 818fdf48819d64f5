#pragma once

#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <system_error>
#include <thread>

namespace ostrel_test {

// Waits until the clock that stamps the files beside `file` has moved past the file's status change time, so that a
// write from now on gives the file another one: file systems stamp from a clock that moves in ticks of a few
// milliseconds. Looks with a probe file beside it, removed again. False when that does not happen within a generous
// bound (or `file` cannot be looked at).
inline bool awaitFileClockPast(const std::filesystem::path& file) {
    struct stat target {};
    if (::stat(file.c_str(), &target) != 0) {
        return false;
    }
    const auto after = [&target](const struct stat& probe) {
        return probe.st_ctim.tv_sec != target.st_ctim.tv_sec ? probe.st_ctim.tv_sec > target.st_ctim.tv_sec
                                                             : probe.st_ctim.tv_nsec > target.st_ctim.tv_nsec;
    };
    const std::filesystem::path probe = file.string() + ".clock-probe";
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    bool passed = false;
    while (!passed && std::chrono::steady_clock::now() < giveUp) {
        std::ofstream(probe, std::ios::binary | std::ios::trunc) << 'x';
        struct stat seen {};
        passed = ::stat(probe.c_str(), &seen) == 0 && after(seen);
        if (!passed) {
            std::this_thread::yield();
        }
    }
    std::error_code ignored;
    std::filesystem::remove(probe, ignored);
    return passed;
}

} // namespace ostrel_test
