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

// How long the calling thread has stood in the processor's queue since it started, the second figure of its
// schedstat; zero where the kernel does not say.
inline std::chrono::nanoseconds queuedTime() {
    std::ifstream stats("/proc/thread-self/schedstat");
    unsigned long long running = 0;
    unsigned long long queued = 0;
    if (!(stats >> running >> queued)) {
        return {};
    }
    return std::chrono::nanoseconds(static_cast<std::chrono::nanoseconds::rep>(queued));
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
            longest = std::max(longest, sinceLast());
            last = Clock::now();
            queuedAtLast = queuedTime();
        });
        last = Clock::now();
        queuedAtLast = queuedTime();
        timer.start();
    }

    // Asked on the window's thread.
    std::chrono::milliseconds longestGap() const {
        return std::chrono::duration_cast<std::chrono::milliseconds>(std::max(longest, sinceLast()));
    }

private:
    Clock::duration sinceLast() const { return (Clock::now() - last) - (queuedTime() - queuedAtLast); }

    QTimer timer;
    Clock::time_point last;
    std::chrono::nanoseconds queuedAtLast{};
    Clock::duration longest{};
};

} // namespace window_ticks
