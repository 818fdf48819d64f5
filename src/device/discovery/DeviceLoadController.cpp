/*
 * Builds and tears down the object stack of a unit, keyed throughout by its serial number. A unit
 * goes from transport to controller to application, then into the registry, the configuration and
 * the explorer; removal undoes all but the configured name. For each unit the enumeration count at
 * build time is kept, so that a listing older than the link is never used to judge it. The polling
 * thread shares the driver mutex held here and runs from the end of construction until
 * destruction.
 */
#include "device/discovery/DeviceLoadController.h"

#include "core/Logger.h"
#include "device/Device.h"
#include "device/DeviceRegistry.h"
#include "device/DeviceService.h"
#include "device/HILDeviceDataApplication.h"
#include "device/controller/HIL1Bootloader.h"
#include "device/controller/HILDeviceController.h"
#include "device/protocol/StreamFifo.h"
#include "device/scope/HILDeviceScopeApplication.h"
#include "device/transport/FT601Device.h"
#include "project/ApplicationConfigController.h"
#include "ui/ExplorerPresenter.h"

#include <algorithm>
#include <unordered_set>

DeviceLoadController::DeviceLoadController(DeviceService& deviceService, ExplorerPresenter& explorerPresenter,
                                           std::unique_ptr<DeviceNavigation> navigation,
                                           ApplicationConfigController& applicationConfigController,
                                           ostrel::platform::Ft60xDriver& driver, std::int32_t pollPeriodMs)
    : deviceService(deviceService), explorerPresenter(explorerPresenter), navigation(std::move(navigation)),
      applicationConfigController(applicationConfigController), driver(driver),
      fifoCapacity(StreamFifo::kDefaultCapacity),
      plugManager(std::make_unique<FT601PlugManager>(d3xxMutex, driver, pollPeriodMs)) {
    // Started in the body, when every member already exists.
    plugManager->start();
}

DeviceLoadController::~DeviceLoadController() {
    // The thread locks the driver mutex owned here, so it is joined before any member is
    // destroyed.
    plugManager->stop();
}

// A stored, non-empty name wins. Otherwise names of absent units count as taken too: with
// NewDevice and device1 in the configuration, the result is device2. Without a configuration it is
// NewDevice.
std::string DeviceLoadController::chooseName(const std::string& serial) const {
    const ApplicationConfig* config = applicationConfigController.config.get();
    if (config != nullptr) {
        const auto stored = config->deviceNames.find(serial);
        if (stored != config->deviceNames.end() && !stored->second.empty()) {
            return stored->second;
        }
    }
    std::unordered_set<std::string> taken;
    if (config != nullptr) {
        for (const auto& [key, name] : config->deviceNames) {
            taken.insert(name);
        }
    }
    if (taken.count("NewDevice") == 0) {
        return "NewDevice";
    }
    for (unsigned long long n = 1;; ++n) {
        std::string candidate = "device" + std::to_string(n);
        if (taken.count(candidate) == 0) {
            return candidate;
        }
    }
}

bool DeviceLoadController::addDevice(const std::string& serial) {
    DeviceRegistry& registry = deviceService.getRegistry();
    if (registry.getDevice(serial) != nullptr) {
        return false;
    }
    auto transport = std::make_unique<FT601Device>(serial, d3xxMutex, driver);
    enumerationsBeforeBuild[serial] = plugManager->getEnumerationsStarted();
    // The raw pointer stays good when the transport moves into the controller below, since moving
    // a unique_ptr leaves the object where it is.
    auto bootLoader = std::make_unique<HIL1Bootloader>(transport.get());
    auto controller =
        std::make_unique<HILDeviceController>(std::move(transport), std::move(bootLoader), serial, fifoCapacity);
    auto application = std::make_unique<HILDeviceScopeApplication>(*controller);

    // Chosen before it is stored, then written back so that the next new unit finds it taken and
    // this one gets it again on return.
    const std::string name = chooseName(serial);
    if (applicationConfigController.config != nullptr) {
        applicationConfigController.config->deviceNames[serial] = name;
    }
    registry.devices[serial] = std::make_unique<Device>(serial, name, std::move(controller), std::move(application));

    const DeviceDTO dto = deviceService.getDevice(serial);
    explorerPresenter.addDevice(dto);
    // The unit's row is known by its serial number; its name is only the row's label.
    explorerPresenter.setStatusIcon({"devices", serial}, "green");
    applicationConfigController.save();
    return true;
}

// The serial number is taken by value, so it outlives the erased unit even if the caller's string
// belonged to it.
void DeviceLoadController::removeDevice(std::string serial) {
    if (navigation->currentPath() == std::vector<std::string>{"devices", serial}) {
        navigation->navigateToWelcome();
    }
    // The closing slash keeps the prefix exact: dropping the tabs of unit 12 leaves those of unit
    // 123 alone.
    navigation->dropCachedTabs("/devices/" + serial + "/");
    // The explorer needs the unit's data, so this comes before the registry entry is erased.
    explorerPresenter.removeDevice(deviceService.getDevice(serial));
    deviceService.getRegistry().devices.erase(serial);
    enumerationsBeforeBuild.erase(serial);
}

bool DeviceLoadController::needsFreshLink(const std::string& serial, const FT601PlugManager::Listing& listing) const {
    const Device* device = deviceService.getRegistry().getDevice(serial);
    const auto built = enumerationsBeforeBuild.find(serial);
    // An unregistered unit, or a listing no newer than the build, gives no verdict. With 7
    // recorded at the build, listing 7 is ignored and listing 8 counts.
    if (device == nullptr || device->controller == nullptr || built == enumerationsBeforeBuild.end() ||
        listing.number <= built->second) {
        return false;
    }
    const bool unopened = std::find(listing.unopened.begin(), listing.unopened.end(), serial) != listing.unopened.end();
    return unopened || device->controller->isLost();
}

void DeviceLoadController::renewDevice(const std::string& serial) {
    ostrel::log << ostrel::INFO << "Unit " << serial << " is back: its link is built anew" << std::endl;
    // Removal must come first, because addDevice refuses a serial number that is still registered.
    // The argument is read again afterwards, so it must not refer to a string inside the removed
    // unit.
    removeDevice(serial);
    addDevice(serial);
}
