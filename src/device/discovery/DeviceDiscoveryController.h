#pragma once

#include <memory>
#include <string>
#include <vector>

class AssetManager;
class DeviceLoadController;
class FT601PlugManager;

// Once a period, on the GUI thread: compares the serial numbers the bus polling published with those handled last
// time, registers the units that appeared and takes out those that are gone, builds anew a unit whose link is dead
// although it is still listed (lost, or plugged back in between), then re-arms itself on the GUI thread's one-shot
// timer.
class DeviceDiscoveryController {
public:
    DeviceDiscoveryController(double period, FT601PlugManager& plugManager, AssetManager& assetManager,
                              DeviceLoadController& loadController);

    DeviceDiscoveryController(const DeviceDiscoveryController&) = delete;
    DeviceDiscoveryController& operator=(const DeviceDiscoveryController&) = delete;

    // One discovery tick; re-arms itself.
    void periodicDiscovery();
    // One discovery tick without re-arming.
    void discoverOnce();

    double period;

private:
    FT601PlugManager& plugManager;
    AssetManager& assetManager;
    DeviceLoadController& loadController;
    // The re-armed tick still pending when this object goes does nothing.
    std::shared_ptr<int> alive = std::make_shared<int>(0);
};
