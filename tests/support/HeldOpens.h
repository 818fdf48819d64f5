#pragma once

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/fanotify.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <functional>
#include <future>
#include <string>
#include <thread>

namespace ostrel_test {

// Another program that acts at one step of the studio's own: the first open of a file in `folder` whose name
// `matches` (a save's temporary file, as it is made) is held until `act` has run to its end, on a thread of its own,
// so that what `act` does to the folder's files lands exactly between that step and the next. Every other open goes
// on at once, those `act` makes among them.
//
// It takes root (the system's fanotify permission events); where they cannot be had, `whyNot` says why, and the test
// skips with it.
class HeldOpens {
public:
    HeldOpens(const std::filesystem::path& folder, std::function<bool(const std::string& name)> matches,
              std::function<void()> act)
        : matches(std::move(matches)), act(std::move(act)) {
        if (::geteuid() != 0) {
            whyNot_ = "the opens of another program's files are held only by root (fanotify)";
            return;
        }
        group = ::fanotify_init(FAN_CLASS_CONTENT | FAN_CLOEXEC | FAN_NONBLOCK, O_RDONLY | O_LARGEFILE);
        if (group < 0) {
            whyNot_ = std::string("fanotify cannot be had here: ") + std::strerror(errno);
            return;
        }
        if (::fanotify_mark(group, FAN_MARK_ADD, FAN_OPEN_PERM | FAN_EVENT_ON_CHILD, AT_FDCWD, folder.c_str()) != 0) {
            whyNot_ = "the opens in " + folder.string() + " cannot be held: " + std::strerror(errno);
            return;
        }
        stop = ::eventfd(0, EFD_CLOEXEC);
        listener = std::thread([this] { listen(); });
    }
    ~HeldOpens() {
        if (listener.joinable()) {
            const std::uint64_t one = 1;
            [[maybe_unused]] const ssize_t written = ::write(stop, &one, sizeof one);
            listener.join();
        }
        if (stop >= 0) {
            ::close(stop);
        }
        if (group >= 0) {
            ::close(group); // lets whatever is still held go on
        }
    }
    HeldOpens(const HeldOpens&) = delete;
    HeldOpens& operator=(const HeldOpens&) = delete;

    const std::string& whyNot() const { return whyNot_; }
    // How many opens were held: 1 once `act` has run.
    int held() const { return heldCount.load(); }

private:
    void answer(int fd) {
        const fanotify_response response{fd, FAN_ALLOW};
        [[maybe_unused]] const ssize_t written = ::write(group, &response, sizeof response);
        ::close(fd);
    }

    static std::string nameOf(int fd) {
        char target[4096];
        const std::string link = "/proc/self/fd/" + std::to_string(fd);
        const ssize_t length = ::readlink(link.c_str(), target, sizeof target - 1);
        return std::filesystem::path(std::string(target, length > 0 ? static_cast<std::size_t>(length) : 0))
            .filename()
            .string();
    }

    void listen() {
        int heldFd = -1;
        std::future<void> acting;
        for (;;) {
            pollfd watched[2] = {{group, POLLIN, 0}, {stop, POLLIN, 0}};
            ::poll(watched, 2, heldFd >= 0 ? 5 : -1);
            if (heldFd >= 0 && acting.wait_for(std::chrono::seconds(0)) == std::future_status::ready) {
                acting.get();
                answer(heldFd);
                heldFd = -1;
            }
            if ((watched[1].revents & POLLIN) != 0 && heldFd < 0) {
                return;
            }
            alignas(fanotify_event_metadata) char buffer[4096];
            ssize_t got = ::read(group, buffer, sizeof buffer);
            if (got <= 0) {
                continue;
            }
            for (auto* event = reinterpret_cast<fanotify_event_metadata*>(buffer); FAN_EVENT_OK(event, got);
                 event = FAN_EVENT_NEXT(event, got)) {
                if (event->fd < 0) {
                    continue;
                }
                if (heldCount == 0 && matches(nameOf(event->fd))) {
                    heldFd = event->fd;
                    ++heldCount;
                    acting = std::async(std::launch::async, act);
                } else {
                    answer(event->fd);
                }
            }
        }
    }

    std::function<bool(const std::string&)> matches;
    std::function<void()> act;
    std::string whyNot_;
    int group = -1;
    int stop = -1;
    std::atomic<int> heldCount{0};
    std::thread listener;
};

} // namespace ostrel_test
