#pragma once

#include <memory>
#include <string>
#include <vector>

#include "core/system/LeasedMapping.h"
#include "model/resources/LogSignal.h"
#include "model/resources/Resource.h"

// A recorded log. Times are in the unit of the samples.
//
// The samples are held in columns, not per signal: a log read from a file keeps one time column that every signal's
// `times` views and one column of values per signal, each number as the file stores it.
class Log : public Resource {
public:
    ~Log() override = default;

    // Sets `duration` and `samplePeriod` from the times of the first signal.
    void updateTiming();

    std::vector<LogSignal> signals; // in the order of the file's header
    double duration = 0.0;          // last minus first sample time of the first signal; 0 below two samples
    double samplePeriod = 0.0;      // duration over the number of samples less one; 0 below two samples
    // What the user is told of a log whose file ends part-way through a record: which records it holds. Empty for a
    // whole file and for a log that was not read from one.
    std::string cutNote;
    // The file the columns view where they lie, mapped; none when the log holds its numbers itself. Whoever shows the
    // log watches it: another program may change the file, and the numbers may then be lost (LeasedMapping).
    std::shared_ptr<const LeasedMapping> mappedFile;
};
