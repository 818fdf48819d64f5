#include "app/loading/BackgroundResourceService.h"

#include "device/HILDeviceDataApplication.h"

#include <utility>
#include <vector>

#include "app/NavigationService.h"
#include "app/loading/ResourceLoadController.h"
#include "device/DeviceDTO.h"
#include "device/DeviceRegistry.h"
#include "device/DeviceService.h"
#include "device/controller/HILDeviceController.h"
#include "model/resources/ResourceKinds.h"
#include "project/ProjectService.h"
#include "ui/AssetManager.h"
#include "ui/ExplorerPresenter.h"

BackgroundResourceService::BackgroundResourceService(AssetManager& assetManager, DeviceService& deviceService)
    : assetManager(assetManager), deviceService(deviceService) {
    periodicTask();
}

BackgroundResourceService::~BackgroundResourceService() = default;

void BackgroundResourceService::loadLogWhenDeviceStopped(std::string device, std::string project, std::string log) {
    pendingLogs[std::move(device)] = [this, project = std::move(project), log = std::move(log)]() {
        registerLog(project, log);
    };
}

void BackgroundResourceService::periodicTask() {
    std::vector<std::string> keys;
    for (const auto& [key, device] : deviceService.getRegistry().devices) {
        keys.push_back(key);
    }
    for (const std::string& key : keys) {
        const DeviceDTO device = deviceService.getDevice(key);
        if (device.controller == nullptr || device.controller->getDeviceState().state != 2) {
            continue;
        }
        auto pending = pendingLogs.find(key);
        if (pending == pendingLogs.end()) {
            continue;
        }
        // Taken out before it runs, so that it runs once even if it stores another log for the unit.
        std::function<void()> callback = std::move(pending->second);
        pendingLogs.erase(pending);
        // The unit has stopped: the records still buffered for its log reach the file before the log is read.
        // Without this a short run's log would be registered with its header only.
        if (device.application != nullptr) {
            device.application->stopLogging();
        }
        callback();
    }
    assetManager.executeAfter(kPollMilliseconds, lifetime, [this]() { periodicTask(); });
}

void BackgroundResourceService::registerLog(const std::string& project, const std::string& log) {
    if (resourceLoadController == nullptr) {
        return;
    }
    // Its file is looked for beside the window.
    resourceLoadController->registerRecording({"projects", project, resource_kind::LOG, log});
}
