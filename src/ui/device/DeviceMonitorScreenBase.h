#pragma once

#include "model/resources/Monitor.h"
#include "ui/device/DeviceMonitorViewBase.h"
#include "ui/device/DeviceScreenBase.h"

#include <memory>
#include <string>
#include <vector>

// The monitor screen of a unit's device tab: the choice of monitor and the live view of the chosen one.
class DeviceMonitorScreenBase : public DeviceScreenBase {
public:
    struct MonitorScreenState {
        // The project has at least one monitor; the selector is usable.
        bool enabled = false;
        // The project's monitors, ascending.
        std::vector<std::string> monitors;
        // Name of the unit's selected monitor.
        std::string monitor;
        // The selected monitor's document, bindings to unknown signals cleared; empty without a selection.
        Monitor monitorData;
        // Why the selected monitor's file was not read, in words for the user (with the line and column of the
        // fault where the reader knows them); empty when it was read or nothing is selected. The screen shows it in
        // the view's place.
        std::string refusal;
        // The monitor configuration was loaded in this update: the screen rebuilds its view from monitorData.
        bool reload = false;
    };

    ~DeviceMonitorScreenBase() override = default;

    virtual void setState(MonitorScreenState& state) = 0;
    virtual void setMonitor(Monitor& monitor) = 0;
    virtual MonitorScreenState getState() = 0;

    // The view of the current monitor; null before the first monitor is shown. The controller feeds it.
    std::unique_ptr<DeviceMonitorViewBase> monitorView;
};
