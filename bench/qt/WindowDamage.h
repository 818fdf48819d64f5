#pragma once

// A window driven and watched from outside its process, as the user meets it: the pointer moved and the wheel turned
// through the X server's test extension (input the server cannot tell from a real mouse's), the window resized as a
// window manager would, and its drawing seen through the damage extension, which reports every area drawn into the
// window. A step ends with the last drawing before the window has been quiet for a while. Times are CLOCK_MONOTONIC
// (see WindowPinger.h).

#include <xcb/damage.h>
#include <xcb/xcb.h>
#include <xcb/xtest.h>

#include <poll.h>

#include <cstdint>
#include <cstdlib>
#include <optional>

#include "WindowPinger.h"

namespace bench_damage {

using bench_ping::monotonicNanoseconds;

class WindowDriver {
public:
    // `ok()` is false when the display, or one of the two extensions, cannot be had.
    explicit WindowDriver(std::uint32_t window) : window_(window) {
        connection_ = xcb_connect(nullptr, nullptr);
        if (xcb_connection_has_error(connection_) != 0) {
            return;
        }
        root_ = xcb_setup_roots_iterator(xcb_get_setup(connection_)).data->root;
        const xcb_query_extension_reply_t* damage = xcb_get_extension_data(connection_, &xcb_damage_id);
        const xcb_query_extension_reply_t* test = xcb_get_extension_data(connection_, &xcb_test_id);
        if (damage == nullptr || damage->present == 0 || test == nullptr || test->present == 0) {
            return;
        }
        damageEvent_ = damage->first_event + XCB_DAMAGE_NOTIFY;
        // The client states the version it speaks before it makes a damage object.
        std::free(xcb_damage_query_version_reply(
            connection_, xcb_damage_query_version(connection_, XCB_DAMAGE_MAJOR_VERSION, XCB_DAMAGE_MINOR_VERSION),
            nullptr));
        damage_ = xcb_generate_id(connection_);
        // Every rectangle drawn is reported, however many are drawn before the last is read.
        xcb_damage_create(connection_, damage_, window_, XCB_DAMAGE_REPORT_LEVEL_RAW_RECTANGLES);
        xcb_flush(connection_);
        ok_ = xcb_connection_has_error(connection_) == 0;
    }
    ~WindowDriver() {
        if (ok_) {
            xcb_damage_destroy(connection_, damage_);
            xcb_flush(connection_);
        }
        xcb_disconnect(connection_);
    }
    WindowDriver(const WindowDriver&) = delete;
    WindowDriver& operator=(const WindowDriver&) = delete;

    bool ok() const { return ok_; }

    // The pointer to window point (x, y).
    void movePointer(int x, int y) {
        const auto [rootX, rootY] = onRoot(x, y);
        xcb_test_fake_input(connection_, XCB_MOTION_NOTIFY, 0, XCB_CURRENT_TIME, root_,
                            static_cast<std::int16_t>(rootX), static_cast<std::int16_t>(rootY), 0);
        xcb_flush(connection_);
    }
    // One notch of the wheel where the pointer is: button 4 away from the user, 5 toward, pressed and released.
    void turnWheel(bool away) {
        const std::uint8_t button = away ? 4 : 5;
        xcb_test_fake_input(connection_, XCB_BUTTON_PRESS, button, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
        xcb_test_fake_input(connection_, XCB_BUTTON_RELEASE, button, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
        xcb_flush(connection_);
    }
    // A new size for the window, as a window manager gives one.
    void resize(int width, int height) {
        const std::uint32_t size[] = {static_cast<std::uint32_t>(width), static_cast<std::uint32_t>(height)};
        xcb_configure_window(connection_, window_, XCB_CONFIG_WINDOW_WIDTH | XCB_CONFIG_WINDOW_HEIGHT, size);
        xcb_flush(connection_);
    }

    // A rectangle of the window, for the drawings of one area of it.
    struct Area {
        int x = 0;
        int y = 0;
        int width = 0;
        int height = 0;
        bool meets(const xcb_rectangle_t& r) const {
            return r.x < x + width && x < r.x + r.width && r.y < y + height && y < r.y + r.height;
        }
    };

    // Waits for the window's drawing to stop: the time of the last drawing reported before `quietMs` without any,
    // or none when nothing was drawn within `timeoutMs` of the call. With `within`, only the drawings that meet that
    // area of the window count.
    std::optional<std::int64_t> lastDrawingBeforeQuiet(int quietMs, int timeoutMs, const Area* within = nullptr) {
        const std::int64_t started = monotonicNanoseconds();
        std::optional<std::int64_t> last;
        const long drawingsBefore = drawings_;
        firstDrawing_ = 0;
        const int fd = xcb_get_file_descriptor(connection_);
        while (xcb_connection_has_error(connection_) == 0) {
            const std::int64_t now = monotonicNanoseconds();
            const std::int64_t deadline = last ? *last + static_cast<std::int64_t>(quietMs) * 1000000
                                               : started + static_cast<std::int64_t>(timeoutMs) * 1000000;
            if (now >= deadline) {
                return last;
            }
            pollfd readable{fd, POLLIN, 0};
            poll(&readable, 1, static_cast<int>((deadline - now) / 1000000 + 1));
            while (xcb_generic_event_t* event = xcb_poll_for_event(connection_)) {
                if ((event->response_type & 0x7f) == damageEvent_ &&
                    (within == nullptr ||
                     within->meets(reinterpret_cast<const xcb_damage_notify_event_t*>(event)->area))) {
                    last = monotonicNanoseconds();
                    if (drawings_ == drawingsBefore) {
                        firstDrawing_ = *last;
                    }
                    ++drawings_;
                }
                std::free(event);
            }
        }
        return std::nullopt;
    }
    // Waits `ms` whatever is drawn meanwhile, and forgets what was.
    void pause(int ms) {
        const std::int64_t until = monotonicNanoseconds() + static_cast<std::int64_t>(ms) * 1000000;
        const int fd = xcb_get_file_descriptor(connection_);
        for (std::int64_t now = monotonicNanoseconds(); now < until && xcb_connection_has_error(connection_) == 0;
             now = monotonicNanoseconds()) {
            pollfd readable{fd, POLLIN, 0};
            poll(&readable, 1, static_cast<int>((until - now) / 1000000 + 1));
            while (xcb_generic_event_t* event = xcb_poll_for_event(connection_)) {
                std::free(event);
            }
        }
    }
    // The time of the first drawing the last wait saw (0 without one).
    std::int64_t firstDrawing() const { return firstDrawing_; }
    // Rectangles drawn so far.
    long drawings() const { return drawings_; }

private:
    std::pair<int, int> onRoot(int x, int y) {
        xcb_translate_coordinates_reply_t* reply = xcb_translate_coordinates_reply(
            connection_,
            xcb_translate_coordinates(connection_, window_, root_, static_cast<std::int16_t>(x),
                                      static_cast<std::int16_t>(y)),
            nullptr);
        std::pair<int, int> at{x, y};
        if (reply != nullptr) {
            at = {reply->dst_x, reply->dst_y};
        }
        std::free(reply);
        return at;
    }

    std::uint32_t window_;
    xcb_connection_t* connection_ = nullptr;
    xcb_window_t root_ = 0;
    xcb_damage_damage_t damage_ = 0;
    std::uint8_t damageEvent_ = 0;
    long drawings_ = 0;
    std::int64_t firstDrawing_ = 0;
    bool ok_ = false;
};

} // namespace bench_damage
