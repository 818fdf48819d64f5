#pragma once

#include <atomic>
#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <thread>

// Threads whose owner has gone while they still work, on what they share with no one else: a thread blocked in a read
// of a slow disk cannot be interrupted, and its owner must not wait for it on the window's thread. Each is kept here
// and joined once it has ended, off the owner's thread, and every one of them before the program ends: none is ever
// detached. A program whose end must not wait for a disk that stalls ends through exitWithin, which waits for them
// within a bound.
namespace finishing_threads {

// Takes the thread, which sets `ended` as the last thing it does. Joins those handed over before that have ended.
void hand(std::thread thread, std::shared_ptr<const std::atomic<bool>> ended);

// A thread its owner hands over once it no longer waits for it (a worker that may be stuck on a disk).
struct Worker {
    std::thread thread;
    // Set as the last thing the thread does, once its work and all the work held are let go: on that thread, never on
    // the one that joins it.
    std::shared_ptr<std::atomic<bool>> ended;
};
// Runs a copy of `work` on a new such thread. Raises std::system_error, as std::thread does, when no thread can be
// had; `work` is left to run elsewhere then.
Worker startWorker(const std::function<void()>& work);
// `hand` of the worker's thread; nothing for a worker never started.
void hand(Worker worker);
// Lets `held` go on a thread of its own, handed over at once: a destruction that waits for a thread stuck on a disk
// never holds the caller. Let go where it is called when no thread can be had.
void letGo(std::shared_ptr<void> held);
// The threads handed over that have not ended yet.
std::size_t running();
// Joins the threads handed over as they end, for at most `bound`: true once none is left.
bool joinWithin(std::chrono::milliseconds bound);
// Ends the process with `code`, as returning it from main does, once every thread handed over has ended. One that has
// not within `bound` waits for a read that may never come (a disk that stalls): the process then ends at once, the
// standard streams flushed, without the exit handlers and the destructors of static objects, which that thread may
// still be using. Called where nothing but the end is left to do: what must be kept is saved before.
[[noreturn]] void exitWithin(int code, std::chrono::milliseconds bound);

} // namespace finishing_threads
