#pragma once

#include <memory>

#include "ui/device/DeviceConfigurationScreenControllerBase.h"
#include "ui/device/DeviceMonitorScreenControllerBase.h"
#include "ui/device/DeviceScopeScreenControllerBase.h"

struct DeviceDTO;

// The controllers of a unit's three device-tab screens, as made together.
struct DeviceScreenControllers {
    // Destroyed from the bottom up: the configuration screen's controller may refer to the monitor screen's.
    std::unique_ptr<DeviceMonitorScreenControllerBase> monitor;
    std::unique_ptr<DeviceScopeScreenControllerBase> scope;
    std::unique_ptr<DeviceConfigurationScreenControllerBase> configuration;
};

// Makes the screen controllers of a unit's device tab; a test hands the tab controller one that makes fakes.
class DeviceScreenControllerFactory {
public:
    virtual ~DeviceScreenControllerFactory() = default;
    // All three, none null.
    virtual DeviceScreenControllers createScreenControllers(const DeviceDTO& device) = 0;
};
