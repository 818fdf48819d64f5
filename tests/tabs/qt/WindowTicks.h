#pragma once

#include <QObject>
#include <QTimer>

#include <algorithm>
#include <chrono>

namespace window_ticks {

// A timer of the window's thread going off every 10 ms while it lives: the longest wait between two of its turns
// (the one still running included) is how long the window's thread was kept from answering.
class WindowTicks {
public:
    using Clock = std::chrono::steady_clock;

    WindowTicks() {
        timer.setInterval(10);
        QObject::connect(&timer, &QTimer::timeout, [this] {
            const Clock::time_point now = Clock::now();
            longest = std::max(longest, now - last);
            last = now;
        });
        last = Clock::now();
        timer.start();
    }

    std::chrono::milliseconds longestGap() const {
        return std::chrono::duration_cast<std::chrono::milliseconds>(std::max(longest, Clock::now() - last));
    }

private:
    QTimer timer;
    Clock::time_point last;
    Clock::duration longest{};
};

} // namespace window_ticks
