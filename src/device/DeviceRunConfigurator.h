#pragma once

#include <string>

#include "device/DeviceConfiguration.h"

// What the control bar needs of the device configuration service: preparing a unit's run from its selections, and
// the selections checked against the unit's project. Units are named by serial number.
class DeviceRunConfigurator {
public:
    virtual ~DeviceRunConfigurator() = default;
    // Sets up the unit's log file and logged signals from its selected log setup. Empty, or why the unit must not
    // start: something at the log file's name that a recording never writes through or over (a link, a pipe, ...).
    virtual std::string loadLogConfiguration(const std::string& serial) = 0;
    // Sets up the unit's read list and signal buffers from its selected monitor.
    virtual void loadMonitorConfiguration(const std::string& serial) = 0;
    // Queues on the unit the request "set execution index" with its configured execution speed.
    virtual void setExecutionIndex(const std::string& serial) = 0;
    // The unit's selections with those its project no longer has cleared, stored back in the unit's record.
    virtual DeviceConfiguration getCheckedConfiguration(const std::string& serial) = 0;
};
