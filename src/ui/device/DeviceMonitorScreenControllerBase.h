#pragma once

#include "ui/device/DeviceMonitorScreenBase.h"

#include <memory>
#include <string>
#include <vector>

// What the monitor screen and its view call on the logic behind the monitor screen.
class DeviceMonitorScreenControllerBase {
public:
    DeviceMonitorScreenControllerBase() = default;
    virtual ~DeviceMonitorScreenControllerBase() = default;

    DeviceMonitorScreenControllerBase(const DeviceMonitorScreenControllerBase&) = delete;
    DeviceMonitorScreenControllerBase& operator=(const DeviceMonitorScreenControllerBase&) = delete;

    // The screen to drive, whose view it feeds; null detaches it. A destroyed screen is no longer called.
    virtual void setScreen(DeviceMonitorScreenBase* screen) = 0;

    // Sends the screen the unit's monitors and the chosen one, with reload set when the view must be rebuilt.
    virtual void updateState() = 0;
    // One refresh tick: the latest values and buffers into the view.
    virtual void updateGraphics() = 0;
    // The user's choice in the monitor selector: it becomes the unit's monitor, and a monitor other than the one
    // loaded brings a state that rebuilds the view.
    virtual void selectMonitor(const std::string& monitor) = 0;
    // The names of the view the screen has just built; the next refresh prepares a value per signal and a buffer per
    // plot before it reads the unit.
    virtual void setViewNames(std::vector<std::string> signalNames, std::vector<std::string> bufferNames) = 0;
    // A user's write on an actuator, in the signal's unit.
    virtual void writeSignal(const std::string& signal, double value) = 0;

    // Expires when the controller is destroyed: the screen's deferred refreshes check it before calling.
    std::weak_ptr<void> lifetime() const { return alive; }

private:
    std::shared_ptr<int> alive = std::make_shared<int>(0);
};
