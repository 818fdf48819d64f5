#pragma once

#include "ui/device/DeviceScreenBase.h"

#include <cstdint>
#include <string>
#include <vector>

// The configuration screen of a unit's device tab: the project, parameter configuration, logging and execution
// speed of the unit.
class DeviceConfigurationScreenBase : public DeviceScreenBase {
public:
    // What the screen shows, and, from getState, the user's current choices.
    struct ConfigurationScreenState {
        // Built projects that can be loaded onto the unit.
        std::vector<std::string> projects;
        std::string project;
        // Unit state 1; the screen also sets it itself right after a Load click.
        bool booting = false;
        // The unit holds a project: states 2, 3 and 4.
        bool loaded = false;
        // Paused or running: states 3 and 4.
        bool running = false;
        // "default" first, then the project's configurations.
        std::vector<std::string> configurations;
        std::string configuration;
        std::vector<std::string> logSetups;
        std::string logSetup;
        // Carried by the screen unchanged; the controller leaves it false.
        bool spareFlag = false;
        // The screen's "Log Size Limit (GB)" entry: the controller sends the limit in force and takes a positive
        // entry as the unit's new limit.
        std::int64_t logSizeLimit = 0;
        // 0 "Real Time", then "1/2", "1/4", ... "1/256".
        std::uint8_t executionSpeed = 0;
        bool logEnabled = false;
        bool logOverwrite = false;
        // The link to the unit broke; the screen says so.
        bool lost = false;
        // Why the last image did not bring the unit up; empty after a good boot.
        std::string bootError;

        bool operator==(const ConfigurationScreenState&) const = default;
    };

    ~DeviceConfigurationScreenBase() override = default;

    virtual void setState(ConfigurationScreenState& state) = 0;
    virtual ConfigurationScreenState getState() = 0;
};
