#pragma once

#include "device/protocol/TimeBaseProvider.h"

#include <chrono>
#include <functional>
#include <mutex>

// A unit's run-time clock: seconds since start, less the time spent paused; 0 while stopped. Safe to use from
// several threads.
class StopTimer : public TimeBaseProvider {
public:
    using Clock = std::chrono::system_clock;
    using Now = std::function<Clock::time_point()>;

    // Reads the system clock, or the given one (tests move theirs by hand).
    explicit StopTimer(Now now = [] { return Clock::now(); });
    virtual ~StopTimer() = default;

    virtual double getTimeElapsed() override;
    virtual void start();
    virtual void stop();
    virtual void pause();
    virtual void resume();

private:
    Now now;
    std::mutex mutex;
    Clock::time_point startTime;
    Clock::time_point pauseTime;
    double pausedSeconds = 0.0;
    bool paused = false;
    bool stopped = true;
};
