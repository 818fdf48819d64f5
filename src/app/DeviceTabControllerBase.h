#pragma once

#include <memory>

class DeviceConfigurationScreenController;
class DeviceMonitorScreenController;
class DeviceScopeScreenController;
class DeviceTab;

// What a unit's device tab calls, and the owner of the controllers of the tab's three screens, which the tab hands
// to its screens.
class DeviceTabControllerBase {
public:
    DeviceTabControllerBase(std::unique_ptr<DeviceConfigurationScreenController> configurationController,
                            std::unique_ptr<DeviceMonitorScreenController> monitorController,
                            std::unique_ptr<DeviceScopeScreenController> scopeController);
    // The configuration screen's controller goes first: it refers to the monitor screen's.
    virtual ~DeviceTabControllerBase();

    DeviceTabControllerBase(const DeviceTabControllerBase&) = delete;
    DeviceTabControllerBase& operator=(const DeviceTabControllerBase&) = delete;

    virtual void guiPeriodicUpdate() = 0;
    virtual void setTab(DeviceTab* tab) = 0;

    DeviceConfigurationScreenController* getConfigurationScreenController() const {
        return configurationController.get();
    }
    DeviceMonitorScreenController* getMonitorScreenController() const { return monitorController.get(); }
    DeviceScopeScreenController* getScopeScreenController() const { return scopeController.get(); }

protected:
    std::unique_ptr<DeviceConfigurationScreenController> configurationController;
    std::unique_ptr<DeviceMonitorScreenController> monitorController;
    std::unique_ptr<DeviceScopeScreenController> scopeController;
};
