#pragma once

#include <string>

#include "model/resources/LogColumn.h"

// One recorded signal: entry i of `values` was sampled at entry i of `times`. Both are views: the signals of a log
// read from a file share one time column, and each views a column of its own values.
struct LogSignal {
    std::string name;
    std::string unit; // empty when read from a file
    LogColumn times;
    LogColumn values;
};
