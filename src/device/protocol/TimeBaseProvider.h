#pragma once

// A unit's run-time clock: seconds of run time, 0 while the unit is stopped.
class TimeBaseProvider {
public:
    virtual double getTimeElapsed() = 0;

protected:
    ~TimeBaseProvider() = default;
};
