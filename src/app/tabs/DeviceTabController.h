#pragma once

#include <memory>
#include <string>

#include "core/LifetimeGuard.h"
#include "device/DeviceDTO.h"
#include "ui/device/DeviceTabControllerBase.h"

class AssetManager;
class DeviceService;
class ResourceService;

// Serves a unit's device tab: every 500 ms, while the unit is registered, hands its current state to the
// configuration screen's controller.
class DeviceTabController : public DeviceTabControllerBase {
public:
    static constexpr int periodMs = 500;

    // Makes the unit's screen controllers with the factory.
    DeviceTabController(DeviceDTO device, DeviceService& deviceService, ResourceService& resourceService,
                        AssetManager& assetManager, DeviceScreenControllerFactory& screenControllers);
    ~DeviceTabController() override;

    void guiPeriodicUpdate() override;
    void setTab(DeviceTab* tab) override;
    // The 500 ms refresh; runs again 500 ms later for as long as the controller lives.
    void periodicTask();

private:
    DeviceDTO device;
    DeviceTab* tab = nullptr;
    DeviceService& deviceService;
    ResourceService& resourceService;
    AssetManager& assetManager;
    std::string deviceName;
    // Last: a pending refresh finds the controller gone.
    LifetimeGuard lifetime;
};
