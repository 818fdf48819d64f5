/*
 * Turns the difference between two bus listings into calls on the load controller. A tick gathers
 * arrivals and departures under the plug manager's list lock, acts on them once the lock is
 * released, then takes a fresh listing to find units whose link needs replacing.
 */
#include "device/discovery/DeviceDiscoveryController.h"

#include "device/discovery/DeviceLoadController.h"
#include "device/discovery/FT601PlugManager.h"
#include "ui/AssetManager.h"

#include <algorithm>

DeviceDiscoveryController::DeviceDiscoveryController(double period, FT601PlugManager& plugManager,
                                                     AssetManager& assetManager, DeviceLoadController& loadController)
    : period(period), plugManager(plugManager), assetManager(assetManager), loadController(loadController) {}

void DeviceDiscoveryController::discoverOnce() {
    std::vector<std::string> added;
    std::vector<std::string> removed;
    // The callback only gathers names, since the polling thread needs the same lock to publish.
    // With A and B known and B and C plugged, C is added and A removed.
    plugManager.visitLists([&](const std::vector<std::string>& plugged, std::vector<std::string>& known) {
        for (const std::string& serial : plugged) {
            if (std::find(known.begin(), known.end(), serial) == known.end()) {
                added.push_back(serial);
            }
        }
        for (const std::string& serial : known) {
            if (std::find(plugged.begin(), plugged.end(), serial) == plugged.end()) {
                removed.push_back(serial);
            }
        }
        known = plugged;
    });
    for (const std::string& serial : added) {
        loadController.addDevice(serial);
    }
    for (const std::string& serial : removed) {
        loadController.removeDevice(serial);
    }
    // A unit unplugged and plugged back between two listings is never seen gone; its dead link is replaced here.
    const FT601PlugManager::Listing listing = plugManager.getListing();
    for (const std::string& serial : listing.plugged) {
        // Units added in this tick are passed over, as their link has just been built.
        if (std::find(added.begin(), added.end(), serial) == added.end() &&
            loadController.needsFreshLink(serial, listing)) {
            loadController.renewDevice(serial);
        }
    }
}

void DeviceDiscoveryController::periodicDiscovery() {
    discoverOnce();
    // Armed after the work is done, so ticks never overlap; a period of 2.5 gives 2500.
    assetManager.executeAfter(static_cast<int>(period * 1000.0), alive, [this] { periodicDiscovery(); });
}
