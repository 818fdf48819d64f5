#pragma once

#include <functional>
#include <string>
#include <unordered_map>

#include "core/LifetimeGuard.h"
#include "ui/BackgroundResourceServiceBase.h"

class AssetManager;
class DeviceService;
class ResourceLoadController;

// Makes a log that a unit recorded a resource of its project once the unit has stopped. Polls the connected units
// every 500 ms; a unit that reports ready runs its pending log's registration. At most one log waits per unit.
class BackgroundResourceService : public BackgroundResourceServiceBase {
public:
    static constexpr int kPollMilliseconds = 500;

    // Starts polling at once.
    BackgroundResourceService(AssetManager& assetManager, DeviceService& deviceService);
    ~BackgroundResourceService();

    BackgroundResourceService(const BackgroundResourceService&) = delete;
    BackgroundResourceService& operator=(const BackgroundResourceService&) = delete;

    // Replaces a log still pending for the same unit.
    void loadLogWhenDeviceStopped(std::string device, std::string project, std::string log) override;
    // One poll, then the next one 500 ms later.
    void periodicTask();

    // Set once the resource load controller exists; pending logs found ready before that are dropped.
    void setResourceLoadController(ResourceLoadController* controller) { resourceLoadController = controller; }
    std::size_t pendingCount() const { return pendingLogs.size(); }

private:
    void registerLog(const std::string& project, const std::string& log);

    AssetManager& assetManager;
    DeviceService& deviceService;
    ResourceLoadController* resourceLoadController = nullptr;
    std::unordered_map<std::string, std::function<void()>> pendingLogs;
    // Last: a pending poll does nothing once the service is gone.
    LifetimeGuard lifetime;
};
