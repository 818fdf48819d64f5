#pragma once

#include <gtest/gtest.h>

#include <poll.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace ostrel_test {

// The files of some folders that something was done to, as another program watching them sees it: `events` are the
// watch's (IN_OPEN for the files opened, IN_ACCESS for those read).
class FileEventWatch {
public:
    FileEventWatch(const std::vector<std::filesystem::path>& folders, std::uint32_t events)
        : watch(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {
        EXPECT_GE(watch, 0);
        for (const std::filesystem::path& folder : folders) {
            EXPECT_GE(::inotify_add_watch(watch, folder.c_str(), events), 0) << folder;
        }
    }
    ~FileEventWatch() { ::close(watch); }
    FileEventWatch(const FileEventWatch&) = delete;
    FileEventWatch& operator=(const FileEventWatch&) = delete;

    // The names of the files met since the last call, in order, once per event.
    std::vector<std::string> taken() {
        std::vector<std::string> names;
        alignas(inotify_event) char buffer[4096];
        for (ssize_t got = 0; (got = ::read(watch, buffer, sizeof buffer)) > 0;) {
            for (ssize_t at = 0; at < got;) {
                const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
                if (event->len > 0) {
                    names.emplace_back(event->name);
                }
                at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
            }
        }
        return names;
    }

    // Waits, at most `bound`, until an event of the file `name` comes; true once it came. The events met on the way
    // are dropped.
    bool awaitName(const std::string& name, std::chrono::milliseconds bound) {
        const auto giveUp = std::chrono::steady_clock::now() + bound;
        for (;;) {
            for (const std::string& met : taken()) {
                if (met == name) {
                    return true;
                }
            }
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(giveUp - std::chrono::steady_clock::now());
            if (left.count() <= 0) {
                return false;
            }
            pollfd readable{watch, POLLIN, 0};
            ::poll(&readable, 1, static_cast<int>(left.count()));
        }
    }

private:
    int watch;
};

} // namespace ostrel_test
