#pragma once

#include "device/signals/TimedSignalSample.h"

// Told of every read-back turned into a signal value (parse thread, notification lock held).
class SingleSignalReadListener {
public:
    virtual ~SingleSignalReadListener() = default;
    virtual void signalRead(TimedSignalSample sample) = 0;
};

// Told of every sample of the read list turned into signal values (parse thread, notification lock held).
//
// A listener that accepts batches may be handed runs of samples at once (asked under the lock, before each run is
// decoded); it must then do exactly what it would do for the samples one by one. One that may change the read list
// while told of a sample must not accept batches then. By default a listener is told sample by sample.
class MultiSignalReadListener {
public:
    virtual ~MultiSignalReadListener() = default;
    virtual void multiSignalRead(const TimedMultiSignalSample& sample) = 0;

    virtual bool acceptsBatches() { return false; }
    // Sample by sample through multiSignalRead, unless overridden.
    virtual void multiSignalReadBatch(const TimedMultiSignalBatch& batch) {
        TimedMultiSignalSample sample;
        for (std::size_t f = 0; f < batch.frames; ++f) {
            batch.sample(f, sample);
            multiSignalRead(sample);
        }
    }
};
