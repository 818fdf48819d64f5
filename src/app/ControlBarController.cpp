#include "app/ControlBarController.h"

#include <utility>

#include "core/Logger.h"
#include "device/DeviceDTO.h"
#include "device/DeviceRunConfigurator.h"
#include "device/DeviceService.h"
#include "device/HILDeviceStateDTO.h"
#include "device/controller/HILDeviceController.h"
#include "project/ProjectService.h"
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
        if (const std::optional<std::int32_t> asked = askedState(currentDevice);
            asked && barState.state >= 0 && barState.state <= 2) {
            // Shown as the press asked until the unit takes its request, so that a second press undoes the first
            // rather than asking for it again.
            barState.state = *asked;
        }
    }
    if (waiting && waiting->noted && waiting->serial == currentDevice) {
        // What matters first, as the bar cuts a long text short.
        barState.waitNote = "The unit starts once the disk of " + waiting->folder + " answers.";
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
    if (device.controller == nullptr) {
        return;
    }
    if (askedState(currentDevice) == 0 || device.controller->getDeviceState().state == 4) {
        // The bar showed "play" from before the unit took the start, or before it was queued: a second start is not
        // asked for (nor another look, whose answer could refuse a run that goes). The bar shows what is.
        refresh();
        return;
    }
    // Its log setup, monitor and parameters cannot be read, and its log has nowhere to go: the unit is not started
    // rather than run with what the user did not choose.
    const std::string& project = device.configuration.projectName;
    const std::string folder = deviceService.projectFolder(project);
    if (folder.empty()) {
        start(currentDevice);
        return;
    }
    const std::uint64_t round = ++waitRound;
    waiting = Waiting{currentDevice, project, folder, round, false};
    lookAtWaitingFolder();
    if (!waiting) {
        return; // answered at once
    }
    // Nothing runs before the look has answered: the bar says so, not what the press would bring.
    refresh();
    assetManager.executeAfter(static_cast<int>(BesideWindow<bool>::kPatience.count()), lifetime, [this, round] {
        if (waiting && waiting->round == round) {
            waiting->noted = true;
            ostrel::log << ostrel::WARNING << "The disk of " << waiting->folder
                        << " does not answer: the run waits for it." << std::endl;
            refresh();
        }
    });
}

void ControlBarController::lookAtWaitingFolder() {
    BesideWindow<bool>& looks = looksOf(runLooks, waiting->project);
    if (looks.pending()) {
        return; // its answer serves the run that waits then
    }
    const std::string project = waiting->project;
    const std::string folder = waiting->folder;
    // A folder whose presence cannot be told (a permission on the way) is not called gone.
    looks.ask([folder] { return DeviceService::vanished(folder); },
              [this, project, folder](bool gone) { takeFolderLook(project, folder, gone); });
}

void ControlBarController::takeFolderLook(const std::string& project, const std::string& folder, bool gone) {
    if (!waiting) {
        return; // stopped meanwhile
    }
    if (waiting->project != project || waiting->folder != folder) {
        lookAtWaitingFolder(); // another project's run waits now
        return;
    }
    const Waiting run = *waiting;
    waiting.reset();
    refresh();
    if (!gone) {
        start(run.serial);
        return;
    }
    tell(MessageKind::Error, DeviceService::kVanishedFolderTitle,
         DeviceService::vanishedFolderText(project, folder) + " The unit " +
             unitName(deviceService.getDevice(run.serial)) +
             " was not started and no log was recorded. Put the folder back, or load another project on the unit's "
             "device tab.");
}

BesideWindow<bool>& ControlBarController::looksOf(Looks& looks, const std::string& project) {
    std::unique_ptr<BesideWindow<bool>>& of = looks[project];
    if (!of) {
        of = std::make_unique<BesideWindow<bool>>(assetManager,
                                                  deviceService.getProjectService().lookingThread(project));
    }
    return *of;
}

void ControlBarController::start(const std::string& serial) {
    const DeviceDTO device = deviceService.getDevice(serial);
    HILDeviceController* unit = device.controller;
    if (unit == nullptr) {
        return;
    }
    if (unit->getDeviceState().state == 2) {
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
    queuePress(*unit, serial, 0, "control bar start/resume", [unit] { startOrResume(*unit); });
}

void ControlBarController::queuePress(HILDeviceController& unit, const std::string& serial, std::int32_t shownState,
                                      const std::string& what, std::function<void()> request) {
    // The token is let go once the request has run, or with the request when the unit drops it.
    auto token = std::make_shared<int>(0);
    queuedPress = QueuedPress{serial, token, shownState};
    unit.addRequest(
        [request = std::move(request), token]() mutable {
            request();
            token.reset();
        },
        what);
    refresh();
}

std::optional<std::int32_t> ControlBarController::askedState(const std::string& serial) {
    if (queuedPress && queuedPress->token.expired()) {
        queuedPress.reset();
    }
    if (!queuedPress || queuedPress->serial != serial) {
        return std::nullopt;
    }
    return queuedPress->shownState;
}

void ControlBarController::clickStopCallback() {
    HILDeviceController* unit = deviceService.getDevice(currentDevice).controller;
    if (unit == nullptr) {
        return;
    }
    if (askedState(currentDevice) == 2) {
        // The stop is queued already: its log is handed over once.
        refresh();
        return;
    }
    // A run still waiting for its folder's look does not start; one queued already is stopped after its start.
    waiting.reset();
    queuePress(*unit, currentDevice, 2, "control bar stop", [unit] { unit->stopRun(); });
    const DeviceConfiguration configuration = deviceConfigService.getCheckedConfiguration(currentDevice);
    if (!configuration.logEnabled) {
        return;
    }
    const std::string& project = configuration.projectName;
    if (const std::string folder = deviceService.projectFolder(project); !folder.empty()) {
        // The recording went into the folder, wherever it is now: the studio cannot list or open it.
        looksOf(stopLooks, project)
            .ask([folder] { return DeviceService::vanished(folder); },
                 [this, project, folder, log = configuration.logName](bool gone) {
                     if (gone) {
                         tell(MessageKind::Error, DeviceService::kVanishedFolderTitle,
                              DeviceService::vanishedFolderText(project, folder) + " The log " + quotedName(log) +
                                  " of this run is not listed and cannot be opened here; if the folder was moved, "
                                  "the log is in its \"log\" folder.");
                     }
                 });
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
