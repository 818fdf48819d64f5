/*
 * Takes ownership of a device tab's three screen controllers and fixes the order of their
 * destruction.
 */
#include "ui/device/DeviceTabControllerBase.h"

#include <utility>

DeviceTabControllerBase::DeviceTabControllerBase(DeviceScreenControllers controllers)
    : configurationController(std::move(controllers.configuration)), monitorController(std::move(controllers.monitor)),
      scopeController(std::move(controllers.scope)) {}

DeviceTabControllerBase::~DeviceTabControllerBase() {
    // Declared first, this member would otherwise be destroyed last, after the monitor controller.
    configurationController.reset();
    // Then, as members: scope, monitor.
}
