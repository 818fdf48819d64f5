#pragma once

#include <string>

// What the device tab is handed of its unit.
struct DeviceTabStatusDTO {
    std::string name;
};
