#include "app/ControlBarController.h"

#include <utility>

#include "core/Logger.h"
#include "device/DeviceDTO.h"
#include "device/DeviceRunConfigurator.h"
#include "device/DeviceService.h"
#include "device/HILDeviceStateDTO.h"
#include "device/controller/HILDeviceController.h"
#include "project/RefusalText.h"
#include "ui/AssetManager.h"
#include "ui/BackgroundResourceServiceBase.h"
#include "ui/UIGraphicsAccesoryBuilder.h"

std::int32_t ControlBarController::barStateOf(std::int32_t unitState) {
    switch (unitState) {
    case 4:
        return 0;
    case 3:
        return 1;
    case 2:
        return 2;
    case 1:
        return 3;
    case 0:
        return 4;
    default:
        return 5;
    }
}

ControlBarController::ControlBarController(AssetManager& assetManager, DeviceRunConfigurator& deviceConfigService,
                                           DeviceService& deviceService,
                                           BackgroundResourceServiceBase& backgroundResourceService)
    : assetManager(assetManager), deviceConfigService(deviceConfigService), deviceService(deviceService),
      backgroundResourceService(backgroundResourceService) {}

ControlBarController::~ControlBarController() = default;

void ControlBarController::periodicTask() {
    refresh();
    assetManager.executeAfter(kRefreshMilliseconds, lifetime, [this]() { periodicTask(); });
}

void ControlBarController::refresh() {
    barState = ControlBar::BarState{};
    const DeviceDTO device = deviceService.getDevice(currentDevice);
    if (!device.serialNumber.empty() && device.controller != nullptr) {
        const HILDeviceStateDTO state = device.controller->getDeviceState();
        barState.state = barStateOf(state.state);
        if (state.state == 1) {
            barState.progress = state.progress;
        }
        barState.elapsedSeconds = state.elapsedTime;
        barState.lost = state.lost;
        barState.bootError = device.controller->getBootError();
        barState.writeFault = state.lost ? std::string() : state.writeFault;
        const DeviceDTO reported = deviceService.getDevice(state.serialNumber);
        barState.deviceName = reported.name;
        barState.projectName = reported.configuration.projectName;
    }
    tellWriteFault(barState.deviceName);
    if (ControlBar* bar = getControlBar()) {
        bar->setState(barState);
    }
}

void ControlBarController::tellWriteFault(const std::string& deviceName) {
    if (barState.writeFault.empty()) {
        if (faultToldFor == currentDevice) {
            faultToldFor.clear();
        }
        return;
    }
    if (faultToldFor == currentDevice || messages == nullptr) {
        return;
    }
    faultToldFor = currentDevice;
    messages->showMessage(MessageKind::Error, kWriteFaultTitle,
                          "Unit " + (deviceName.empty() ? currentDevice : deviceName) + ": " + barState.writeFault);
}

void ControlBarController::clickPlayCallback() {
    const DeviceDTO device = deviceService.getDevice(currentDevice);
    HILDeviceController* unit = device.controller;
    if (unit == nullptr) {
        return;
    }
    // Its log setup, monitor and parameters cannot be read, and its log has nowhere to go: the unit is not started
    // rather than run with what the user did not choose.
    const std::string& project = device.configuration.projectName;
    if (const std::string folder = deviceService.vanishedProjectFolder(project); !folder.empty()) {
        tell(MessageKind::Error, DeviceService::kVanishedFolderTitle,
             DeviceService::vanishedFolderText(project, folder) + " The unit " + unitName(device) +
                 " was not started and no log was recorded. Put the folder back, or load another project on the "
                 "unit's device tab.");
        // The bar shows at once that nothing runs.
        refresh();
        return;
    }
    if (unit->getDeviceState().state == 2) {
        const std::string& serial = unit->getSerialNumber();
        // A log that would be written through a link, or into a pipe or a device, is not started; nor is the run,
        // which the user asked for with its log.
        if (const std::string refusal = deviceConfigService.loadLogConfiguration(serial); !refusal.empty()) {
            tell(MessageKind::Error, kLogInTheWayTitle,
                 "The unit " + unitName(device) + " was not started: " + refusal +
                     " Take it out of the project's \"log\" folder, or switch logging off on the unit's device tab, "
                     "and run again.");
            refresh();
            return;
        }
        deviceConfigService.loadMonitorConfiguration(serial);
        deviceConfigService.setExecutionIndex(serial);
    }
    // The unit drops its queued requests when it is destroyed, so the request may hold it by pointer.
    unit->addRequest([unit]() { startOrResume(*unit); }, "control bar start/resume");
}

void ControlBarController::clickStopCallback() {
    HILDeviceController* unit = deviceService.getDevice(currentDevice).controller;
    if (unit == nullptr) {
        return;
    }
    unit->addRequest([unit]() { unit->stopRun(); }, "control bar stop");
    const DeviceConfiguration configuration = deviceConfigService.getCheckedConfiguration(currentDevice);
    if (!configuration.logEnabled) {
        return;
    }
    const std::string& project = configuration.projectName;
    if (const std::string folder = deviceService.vanishedProjectFolder(project); !folder.empty()) {
        // The recording went into the folder, wherever it is now: the studio cannot list or open it.
        tell(MessageKind::Error, DeviceService::kVanishedFolderTitle,
             DeviceService::vanishedFolderText(project, folder) + " The log " + quotedName(configuration.logName) +
                 " of this run is not listed and cannot be opened here; if the folder was moved, the log is in its "
                 "\"log\" folder.");
    }
    // Handed over all the same: the recording is closed once the unit has stopped, with every record it sent.
    backgroundResourceService.loadLogWhenDeviceStopped(currentDevice, project, configuration.logName);
}

void ControlBarController::tell(MessageKind kind, const std::string& title, const std::string& text) {
    ostrel::log << (kind == MessageKind::Error ? ostrel::ERROR : ostrel::WARNING) << text << std::endl;
    if (messages != nullptr) {
        messages->showMessage(kind, title, text);
    }
}

std::string ControlBarController::unitName(const DeviceDTO& device) {
    return device.name.empty() ? device.serialNumber : device.name;
}

void ControlBarController::setCurrentDevice(std::string serial) {
    currentDevice = std::move(serial);
}
