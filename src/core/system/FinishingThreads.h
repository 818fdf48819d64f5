#pragma once

#include <atomic>
#include <cstddef>
#include <memory>
#include <thread>

// Threads whose owner has gone while they still work, on what they share with no one else: a thread blocked in a read
// of a slow disk cannot be interrupted, and its owner must not wait for it on the window's thread. Each is kept here
// and joined once it has ended, off the owner's thread, and every one of them before the program ends: none is ever
// detached.
namespace finishing_threads {

// Takes the thread, which sets `ended` as the last thing it does. Joins those handed over before that have ended.
void hand(std::thread thread, std::shared_ptr<const std::atomic<bool>> ended);
// The threads handed over that have not ended yet.
std::size_t running();

} // namespace finishing_threads
