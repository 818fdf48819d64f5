/*
 * Runs two separate updates for one unit: guiPeriodicUpdate gives the tab the stored name, while
 * periodicTask asks deviceService for the unit and passes its state to configurationController.
 * The constructor does not start the timed chain; each outside call to periodicTask begins one of
 * its own.
 */
#include "app/tabs/DeviceTabController.h"

#include "core/Logger.h"
#include "device/DeviceService.h"
#include "device/HILDeviceDataApplication.h"
#include "device/HILDeviceStateDTO.h"
#include "ui/AssetManager.h"
#include "ui/device/DeviceTab.h"
#include "ui/device/DeviceTabStatusDTO.h"

#include <utility>

// deviceName is read from this->device because the parameter has been moved from by then, so
// device must stay declared before it.
DeviceTabController::DeviceTabController(DeviceDTO device, DeviceService& deviceService,
                                         ResourceService& resourceService, AssetManager& assetManager,
                                         DeviceScreenControllerFactory& screenControllers)
    // The base is built first, from the unit's record before it moves.
    : DeviceTabControllerBase(screenControllers.createScreenControllers(device)), device(std::move(device)),
      deviceService(deviceService), resourceService(resourceService), assetManager(assetManager),
      deviceName(this->device.name) {}

DeviceTabController::~DeviceTabController() = default;

void DeviceTabController::setTab(DeviceTab* newTab) {
    tab = newTab;
}

void DeviceTabController::guiPeriodicUpdate() {
    ostrel::log << ostrel::DEBUG << "Periodic device update" << std::endl;
    if (tab != nullptr) {
        tab->setStatus(DeviceTabStatusDTO{deviceName});
    }
}

void DeviceTabController::periodicTask() {
    const DeviceDTO current = deviceService.getDevice(device.serialNumber);
    // An unplugged unit gets no updates until it is registered again under its serial number.
    if (!current.serialNumber.empty() && current.application != nullptr && configurationController) {
        configurationController->onUpdate(current.application->getState());
    }
    // Scheduled whether or not the unit was found, so that one plugged in again is picked up.
    assetManager.executeAfter(periodMs, lifetime, [this] { periodicTask(); });
}
