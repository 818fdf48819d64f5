/*
 * Derives a log's timing from its first signal; call it again after the signals change, since the
 * results are stored.
 */
#include "model/resources/Log.h"

void Log::updateTiming() {
    duration = 0.0;
    samplePeriod = 0.0;
    if (signals.empty() || signals.front().times.size() < 2) {
        return;
    }
    const LogColumn& times = signals.front().times;
    duration = times.back() - times.front();
    // An average over the intervals: five samples from 0 to 2 give 2 / 4 = 0.5.
    samplePeriod = duration / static_cast<double>(times.size() - 1);
}
