#pragma once

#include "device/signals/TimedSignalSample.h"

// Told of every read-back turned into a signal value (parse thread, notification lock held).
class SingleSignalReadListener {
public:
    virtual ~SingleSignalReadListener() = default;
    virtual void signalRead(TimedSignalSample sample) = 0;
};

// Told of every sample of the read list turned into signal values (parse thread, notification lock held).
class MultiSignalReadListener {
public:
    virtual ~MultiSignalReadListener() = default;
    virtual void multiSignalRead(const TimedMultiSignalSample& sample) = 0;
};
