/*
 * Takes over the three screen controllers of one device tab and fixes the order of their
 * destruction.
 */
#include "app/DeviceTabControllerBase.h"

#include "device/DeviceConfigurationScreenController.h"
#include "device/DeviceMonitorScreenController.h"
#include "device/DeviceScopeScreenController.h"

DeviceTabControllerBase::DeviceTabControllerBase(
    std::unique_ptr<DeviceConfigurationScreenController> configurationController,
    std::unique_ptr<DeviceMonitorScreenController> monitorController,
    std::unique_ptr<DeviceScopeScreenController> scopeController)
    : configurationController(std::move(configurationController)), monitorController(std::move(monitorController)),
      scopeController(std::move(scopeController)) {}

DeviceTabControllerBase::~DeviceTabControllerBase() {
    // Members are destroyed in reverse order of declaration, so without this reset the
    // configuration controller would go last, after the monitor controller it refers to.
    configurationController.reset();
    // Then, as members: scope, monitor.
}
