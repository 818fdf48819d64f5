/*
 * Keeps a run time as the span since the start less the sum of the finished pauses, all of it
 * guarded by one mutex.
 */
#include "device/controller/StopTimer.h"

#include <utility>

namespace {
double secondsBetween(std::chrono::system_clock::time_point from, std::chrono::system_clock::time_point to) {
    return std::chrono::duration<double>(to - from).count();
}
} // namespace

// The parameter is already moved from here, so the first reading goes through the member, which is
// declared ahead of the two times.
StopTimer::StopTimer(Now now) : now(std::move(now)), startTime(this->now()), pauseTime(startTime) {}

double StopTimer::getTimeElapsed() {
    std::lock_guard<std::mutex> guard(mutex);
    if (stopped) {
        return 0.0;
    }
    // A pause still running freezes the end instead: start at 0, pause at 10 and resume at 15 read
    // 10 at 12 and 15 at 20.
    const Clock::time_point end = paused ? pauseTime : now();
    return secondsBetween(startTime, end) - pausedSeconds;
}

void StopTimer::start() {
    std::lock_guard<std::mutex> guard(mutex);
    startTime = now();
    pausedSeconds = 0.0;
    paused = false;
    stopped = false;
}

void StopTimer::stop() {
    std::lock_guard<std::mutex> guard(mutex);
    stopped = true;
}

void StopTimer::pause() {
    std::lock_guard<std::mutex> guard(mutex);
    if (!paused) {
        paused = true;
        pauseTime = now();
    }
}

void StopTimer::resume() {
    std::lock_guard<std::mutex> guard(mutex);
    if (paused) {
        paused = false;
        pausedSeconds += secondsBetween(pauseTime, now());
    }
}
