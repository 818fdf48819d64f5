#pragma once

#include "device/DeviceConfiguration.h"

#include <string>

class HILDeviceController;
class HILDeviceDataApplication;

// A value snapshot of one registered unit. The pointers do not own; both are null in a default record, which
// stands for an unknown serial number. Never written back whole: only its configuration is assigned back.
struct DeviceDTO {
    std::string name;
    std::string serialNumber;
    DeviceConfiguration configuration;
    HILDeviceController* controller = nullptr;
    HILDeviceDataApplication* application = nullptr;
};
