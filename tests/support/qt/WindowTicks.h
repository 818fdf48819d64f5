#pragma once

#include <QEvent>
#include <QGuiApplication>
#include <QObject>
#include <QTest>
#include <QTimer>
#include <QWidget>

#include <algorithm>
#include <chrono>
#include <fstream>

// How long the window's thread is kept from answering, as the tests that bound it count it: from once the window is
// on screen with its first picture taken by the display server (the first show waits for a display that a loaded
// machine serves late), and without the time the thread only stood in the processor's queue (a machine busy with
// other programs keeps every thread waiting so; that is no wait of the window's own).
namespace window_ticks {

// How long the calling thread has run on a processor and stood in its queue since it started, the first two figures of
// its schedstat; zero where the kernel does not say.
struct ThreadTimes {
    std::chrono::nanoseconds running{};
    std::chrono::nanoseconds queued{};
};

inline ThreadTimes threadTimes() {
    std::ifstream stats("/proc/thread-self/schedstat");
    unsigned long long running = 0;
    unsigned long long queued = 0;
    if (!(stats >> running >> queued)) {
        return {};
    }
    return {std::chrono::nanoseconds(static_cast<std::chrono::nanoseconds::rep>(running)),
            std::chrono::nanoseconds(static_cast<std::chrono::nanoseconds::rep>(queued))};
}

inline std::chrono::nanoseconds queuedTime() {
    return threadTimes().queued;
}

// Waits until the window has drawn all it shows, the whole of it drawn afresh, and the display server has done all it
// was asked, the copy of that picture included; false when the window was not drawn within a generous bound.
inline bool waitForPicture(QWidget& window) {
    // The window brings its picture up to date, painting and handing it to the display, when it handles the request
    // to; a request handled is a picture drawn.
    class Requests : public QObject {
    public:
        bool eventFilter(QObject*, QEvent* event) override {
            handled += event->type() == QEvent::UpdateRequest ? 1 : 0;
            return false;
        }
        int handled = 0;
    } requests;
    window.installEventFilter(&requests);
    window.update();
    const bool drawn = QTest::qWaitFor([&] { return requests.handled > 0; }, 30000);
    window.removeEventFilter(&requests);
    QGuiApplication::sync();
    return drawn;
}

// A timer of the window's thread going off every 10 ms while it lives, made once the window is shown (see
// waitForPicture): the longest wait between two of its turns (the one still running included), less the time the
// thread stood in the processor's queue meanwhile, is how long the window's thread was kept from answering.
class WindowTicks {
public:
    using Clock = std::chrono::steady_clock;

    WindowTicks() {
        timer.setInterval(10);
        QObject::connect(&timer, &QTimer::timeout, [this] {
            const Gap gap = sinceLast();
            if (gap.waited > longest.waited) {
                longest = gap;
            }
            last = Clock::now();
            atLast = threadTimes();
        });
        last = Clock::now();
        atLast = threadTimes();
        timer.start();
    }

    // Asked on the window's thread.
    std::chrono::milliseconds longestGap() const {
        return std::chrono::duration_cast<std::chrono::milliseconds>(longestOne().waited);
    }

    // How long the thread ran on a processor within that longest gap: the rest it slept or was held outside the
    // machine's own queue (a display server that answers late, a virtual machine's host).
    std::chrono::milliseconds longestGapRunning() const {
        return std::chrono::duration_cast<std::chrono::milliseconds>(longestOne().running);
    }

private:
    struct Gap {
        Clock::duration waited{};
        std::chrono::nanoseconds running{};
    };

    Gap sinceLast() const {
        const ThreadTimes now = threadTimes();
        return {(Clock::now() - last) - (now.queued - atLast.queued), now.running - atLast.running};
    }

    Gap longestOne() const {
        const Gap current = sinceLast();
        return current.waited > longest.waited ? current : longest;
    }

    QTimer timer;
    Clock::time_point last;
    ThreadTimes atLast;
    Gap longest;
};

} // namespace window_ticks
