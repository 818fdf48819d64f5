#pragma once

#include <string>
#include <vector>

// One value of one signal, with its time in seconds.
struct TimedSignalSample {
    std::string name;
    double time = 0.0;
    double value = 0.0;
};

// One sample of a whole read list: one value per read-list signal in read-list order, and its time in seconds.
struct TimedMultiSignalSample {
    std::vector<double> values;
    double time = 0.0;
};
