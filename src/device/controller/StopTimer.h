#pragma once

#include "device/protocol/TimeBaseProvider.h"

#include <chrono>
#include <mutex>

// A unit's run-time clock: seconds since start, less the time spent paused; 0 while stopped. Safe to use from
// several threads.
class StopTimer : public TimeBaseProvider {
public:
    StopTimer();
    virtual ~StopTimer() = default;

    virtual double getTimeElapsed() override;
    virtual void start();
    virtual void stop();
    virtual void pause();
    virtual void resume();

private:
    using Clock = std::chrono::system_clock;

    std::mutex mutex;
    Clock::time_point startTime;
    Clock::time_point pauseTime;
    double pausedSeconds = 0.0;
    bool paused = false;
    bool stopped = true;
};
