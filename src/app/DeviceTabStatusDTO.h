#pragma once

#include <string>

// What the device tab is handed: the unit's name.
struct DeviceTabStatusDTO {
    std::string name;
};
