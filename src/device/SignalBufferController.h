#pragma once

#include "device/transport/Spinlock.h"
#include "model/signals/SignalBuffers.h"

#include <cstddef>
#include <memory>
#include <mutex>

// One per-signal buffer of the data application, kept under its window rule (SignalBufferConfiguration).
//
// The unit's parse thread appends to a small buffer of what is new; a reader takes that under a short lock and
// merges it into its own copy of the window outside it. However long the window and however slow the reader, the
// stream waits at most for a swap, never for a copy of the window.
class SignalBufferController {
public:
    explicit SignalBufferController(const SignalBufferConfiguration& configuration);

    SignalBufferController(const SignalBufferController&) = delete;
    SignalBufferController& operator=(const SignalBufferController&) = delete;

    // Parse thread. What is new is kept to one window too, so an unread buffer does not grow.
    void append(double value, double time);
    // Any thread: the window with everything appended so far.
    std::unique_ptr<TimedSignalBuffer> snapshot();
    // Any thread: makes into the window with everything appended so far. A reader that keeps its copy from one read
    // to the next pays for what changed since (followSignalBuffer), not for the whole window.
    void readInto(TimedSignalBuffer& into);

    const SignalBufferConfiguration configuration;

private:
    // Moves what is new into the reader's window (reader lock held).
    void mergeFreshLocked();

    Spinlock lock;
    TimedSignalBuffer fresh;
    // A one-shot window is judged from its first sample, which `fresh` may no longer hold.
    bool started = false;
    double firstTime = 0.0;
    // Samples a one-shot window has taken: it is full at the budget's count, whatever its span.
    std::size_t taken = 0;
    bool full = false;

    std::mutex readerMutex;
    TimedSignalBuffer window;
    bool windowFull = false;
};
