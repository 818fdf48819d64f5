#pragma once

#include <string>
#include <vector>

// One recorded signal: entry i of `values` was sampled at entry i of `times`.
struct LogSignal {
    std::string name;
    std::string unit; // empty when read from a file
    std::vector<double> times;
    std::vector<double> values;
};
