#pragma once

#include <string>

// One signal or parameter of a built design, as the build's interface description lists it.
struct ProjectSignal {
    std::string name;
    std::string type;
    std::string defaultValue;
    int address = 0; // register address
    bool writable = false;
    bool isPublic = false;
};
