#pragma once

#include <memory>

#include "ui/device/DeviceScreenControllerFactory.h"

class DeviceTab;

// What a unit's device tab calls, and the owner of the controllers of the tab's three screens, which the tab hands
// to its screens.
class DeviceTabControllerBase {
public:
    // Takes the three controllers, none null.
    explicit DeviceTabControllerBase(DeviceScreenControllers controllers);
    // The configuration screen's controller goes first: it may refer to the monitor screen's.
    virtual ~DeviceTabControllerBase();

    DeviceTabControllerBase(const DeviceTabControllerBase&) = delete;
    DeviceTabControllerBase& operator=(const DeviceTabControllerBase&) = delete;

    virtual void guiPeriodicUpdate() = 0;
    virtual void setTab(DeviceTab* tab) = 0;

    DeviceConfigurationScreenControllerBase* getConfigurationScreenController() const {
        return configurationController.get();
    }
    DeviceMonitorScreenControllerBase* getMonitorScreenController() const { return monitorController.get(); }
    DeviceScopeScreenControllerBase* getScopeScreenController() const { return scopeController.get(); }

protected:
    std::unique_ptr<DeviceConfigurationScreenControllerBase> configurationController;
    std::unique_ptr<DeviceMonitorScreenControllerBase> monitorController;
    std::unique_ptr<DeviceScopeScreenControllerBase> scopeController;
};
