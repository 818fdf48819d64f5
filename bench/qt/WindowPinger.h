#pragma once

// How late a window answers, seen from outside its process: the pinger sends the window a _NET_WM_PING client
// message every few milliseconds, as a window manager does to tell whether a client still answers, and notes when the
// window's answer (the message sent back to the root window) arrives. The toolkit answers from the thread that handles
// the window's events, so the answer waits for whatever keeps that thread busy: a frame being drawn, a long task.
// Times are CLOCK_MONOTONIC, the same clock in every process of the machine.

#include <xcb/xcb.h>

#include <poll.h>
#include <time.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace bench_ping {

inline std::int64_t monotonicNanoseconds() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<std::int64_t>(now.tv_sec) * 1000000000 + now.tv_nsec;
}

class WindowPinger {
public:
    struct Ping {
        std::int64_t sent = 0;
        std::int64_t answered = -1; // -1 until the answer arrives
    };

    // Starts pinging the window on a thread of its own; `ok()` is false when the display cannot be reached.
    WindowPinger(std::uint32_t window, int intervalMilliseconds) : window_(window), interval_(intervalMilliseconds) {
        connection_ = xcb_connect(nullptr, nullptr);
        if (xcb_connection_has_error(connection_) != 0) {
            return;
        }
        root_ = xcb_setup_roots_iterator(xcb_get_setup(connection_)).data->root;
        protocols_ = atom("WM_PROTOCOLS");
        ping_ = atom("_NET_WM_PING");
        // The answer goes to the root window, to those who listen for its own changes or its children's (the
        // toolkit's masks have changed between versions).
        const std::uint32_t mask = XCB_EVENT_MASK_STRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
        xcb_change_window_attributes(connection_, root_, XCB_CW_EVENT_MASK, &mask);
        xcb_flush(connection_);
        ok_ = protocols_ != 0 && ping_ != 0;
        if (ok_) {
            thread_ = std::thread([this] { run(); });
        }
    }
    ~WindowPinger() {
        stop();
        xcb_disconnect(connection_);
    }
    WindowPinger(const WindowPinger&) = delete;
    WindowPinger& operator=(const WindowPinger&) = delete;

    bool ok() const { return ok_; }
    void stop() {
        stopping_.store(true);
        if (thread_.joinable()) {
            thread_.join();
        }
    }
    bool answeredOnce() const { return answeredOnce_.load(); }
    std::vector<Ping> pings() const {
        std::lock_guard<std::mutex> lock(mutex_);
        return pings_;
    }

    // The longest the window left a ping sent from `from` to `to` unanswered, in milliseconds: until it answered that
    // ping or a later one (a ping the toolkit let drop is no lateness when it answered the next at once). Until `now`
    // when it answered none of them.
    static double longestWait(const std::vector<Ping>& pings, std::int64_t from, std::int64_t to, std::int64_t now) {
        double longest = 0.0;
        std::int64_t nextAnswer = now;
        for (auto ping = pings.rbegin(); ping != pings.rend(); ++ping) {
            if (ping->answered >= 0) {
                nextAnswer = std::min(nextAnswer, ping->answered);
            }
            if (ping->sent >= from && ping->sent <= to) {
                longest = std::max(longest, static_cast<double>(nextAnswer - ping->sent) * 1e-6);
            }
        }
        return longest;
    }
    // How many pings sent from `from` to `to` had no answer of their own.
    static int unanswered(const std::vector<Ping>& pings, std::int64_t from, std::int64_t to) {
        return static_cast<int>(std::count_if(pings.begin(), pings.end(), [&](const Ping& ping) {
            return ping.sent >= from && ping.sent <= to && ping.answered < 0;
        }));
    }

private:
    xcb_atom_t atom(const char* name) {
        xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(
            connection_, xcb_intern_atom(connection_, 0, static_cast<std::uint16_t>(std::strlen(name)), name), nullptr);
        const xcb_atom_t found = reply != nullptr ? reply->atom : 0;
        std::free(reply);
        return found;
    }

    void send(std::uint32_t serial) {
        xcb_client_message_event_t message{};
        message.response_type = XCB_CLIENT_MESSAGE;
        message.format = 32;
        message.window = window_;
        message.type = protocols_;
        message.data.data32[0] = ping_;
        message.data.data32[1] = serial;
        message.data.data32[2] = window_;
        xcb_send_event(connection_, 0, window_, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&message));
        xcb_flush(connection_);
    }

    void run() {
        const int fd = xcb_get_file_descriptor(connection_);
        std::int64_t next = monotonicNanoseconds();
        while (!stopping_.load() && xcb_connection_has_error(connection_) == 0) {
            if (monotonicNanoseconds() >= next) {
                std::uint32_t serial = 0;
                {
                    std::lock_guard<std::mutex> lock(mutex_);
                    serial = static_cast<std::uint32_t>(pings_.size());
                    pings_.push_back({monotonicNanoseconds(), -1});
                }
                send(serial);
                next += static_cast<std::int64_t>(interval_) * 1000000;
            }
            pollfd readable{fd, POLLIN, 0};
            const std::int64_t wait = std::max<std::int64_t>(0, (next - monotonicNanoseconds()) / 1000000);
            poll(&readable, 1, static_cast<int>(std::min<std::int64_t>(wait, interval_)));
            while (xcb_generic_event_t* event = xcb_poll_for_event(connection_)) {
                const std::int64_t now = monotonicNanoseconds();
                if ((event->response_type & 0x7f) == XCB_CLIENT_MESSAGE) {
                    const auto* answer = reinterpret_cast<const xcb_client_message_event_t*>(event);
                    if (answer->window == root_ && answer->type == protocols_ && answer->data.data32[0] == ping_ &&
                        answer->data.data32[2] == window_) {
                        std::lock_guard<std::mutex> lock(mutex_);
                        const std::uint32_t serial = answer->data.data32[1];
                        if (serial < pings_.size() && pings_[serial].answered < 0) {
                            pings_[serial].answered = now;
                            answeredOnce_.store(true);
                        }
                    }
                }
                std::free(event);
            }
        }
    }

    std::uint32_t window_;
    int interval_;
    xcb_connection_t* connection_ = nullptr;
    xcb_window_t root_ = 0;
    xcb_atom_t protocols_ = 0;
    xcb_atom_t ping_ = 0;
    bool ok_ = false;
    std::atomic<bool> stopping_{false};
    std::atomic<bool> answeredOnce_{false};
    mutable std::mutex mutex_;
    std::vector<Ping> pings_;
    std::thread thread_;
};

} // namespace bench_ping
