/*
 * Turns the user's picks on a unit's configuration screen into the unit's stored selections, and
 * those selections back into what the screen shows. A handler that changes a selection fetches a
 * fresh copy of the configuration, edits it, stores it and ends in forceUpdate, which replays the
 * last unit state through onUpdate. The store must come before that refresh, because the new state
 * is read back from the registered unit and not from the handler's copy.
 */
#include "device/DeviceConfigurationScreenController.h"

#include "device/DeviceConfigService.h"
#include "device/DeviceMonitorScreenController.h"
#include "device/DeviceService.h"
#include "device/controller/HILDeviceController.h"
#include "model/resources/ResourceKinds.h"
#include "project/ProjectService.h"

#include <algorithm>

namespace {

constexpr const char* kDefaultConfiguration = "default";

} // namespace

DeviceConfigurationScreenController::DeviceConfigurationScreenController(
    const DeviceDTO& device, DeviceService& deviceService, DeviceConfigService& configService,
    ProjectService& projectService, DeviceMonitorScreenController& monitorController)
    : device(device), deviceService(deviceService), configService(configService), projectService(projectService),
      monitorController(monitorController) {
    // forceUpdate may run before the first onUpdate, so the replayed state needs the serial number
    // from the start.
    lastState.serialNumber = device.serialNumber;
}

DeviceConfigurationScreenController::~DeviceConfigurationScreenController() = default;

DeviceConfigurationScreenBase::ConfigurationScreenState DeviceConfigurationScreenController::screenChoices() {
    DeviceConfigurationScreenBase* target = screen.get();
    return target ? target->getState() : DeviceConfigurationScreenBase::ConfigurationScreenState{};
}

bool DeviceConfigurationScreenController::isAvailable(const std::string& kind, const std::string& name) {
    // A unit whose project is not open has no names, so every name then counts as unavailable.
    const std::vector<std::string> names = configService.getResourcesAvailable(device.serialNumber, kind);
    return std::find(names.begin(), names.end(), name) != names.end();
}

DeviceConfigurationScreenBase::ConfigurationScreenState DeviceConfigurationScreenController::makeScreenState() {
    const std::string& serial = device.serialNumber;
    // This call may itself change the unit: a selection that the project has lost is repaired and
    // stored before it is shown.
    const DeviceConfiguration configuration = configService.getCheckedConfiguration(serial);

    DeviceConfigurationScreenBase::ConfigurationScreenState state;
    state.project = configuration.projectName;
    state.configuration = configuration.parameterConfiguration;
    state.logSetup = configuration.logSetupName;
    state.executionSpeed = static_cast<std::uint8_t>(configuration.executionSpeed & 0xFF);
    state.logEnabled = configuration.logEnabled;
    state.logOverwrite = configuration.logOverwrite;
    // The limit in force, so that the entry shows it rather than an empty value.
    state.logSizeLimit = static_cast<std::int64_t>(configuration.logSizeLimitGB);
    state.projects = configService.getBuiltProjects();
    // An open project the unit holds is named even once its build, or its whole folder, has gone: the screen shows
    // what the unit has, as the control bar does.
    if (!state.project.empty() && !projectService.getProject(state.project).path.segments.empty() &&
        std::find(state.projects.begin(), state.projects.end(), state.project) == state.projects.end()) {
        // lower_bound keeps the list ascending: with "a" and "c" built and "b" held, "b" goes
        // between them.
        state.projects.insert(std::lower_bound(state.projects.begin(), state.projects.end(), state.project),
                              state.project);
    }
    // "default" needs no resource in the project; it stands for the build's own values, as the
    // empty name does.
    state.configurations = {kDefaultConfiguration};
    for (const std::string& name : configService.getResourcesAvailable(serial, resource_kind::CONFIGURATION)) {
        state.configurations.push_back(name);
    }
    state.logSetups = configService.getResourcesAvailable(serial, resource_kind::LOGSETUP);
    return state;
}

void DeviceConfigurationScreenController::onUpdate(const HILDeviceStateDTO& unitState) {
    // The typed limit must be taken before the state is built, since setState below would
    // otherwise put the stored limit over the user's entry.
    takeLogSizeLimit();
    DeviceConfigurationScreenBase::ConfigurationScreenState state = makeScreenState();
    // State 1 is booting, 2 to 4 count as loaded, and 3 and 4 also as running, so state 3 sets
    // both of the latter flags.
    state.booting = unitState.state == 1;
    state.loaded = unitState.state >= 2 && unitState.state <= 4;
    state.running = unitState.state == 3 || unitState.state == 4;
    state.lost = unitState.lost;
    // Read afresh: the unit's controller is replaced when discovery gives it a new link.
    const DeviceDTO current = deviceService.getDevice(device.serialNumber);
    if (current.controller != nullptr) {
        state.bootError = current.controller->getBootError();
    }
    // Kept for forceUpdate. When that is the caller, unitState is lastState itself and each field
    // is copied onto itself, which changes nothing.
    lastState.state = unitState.state;
    lastState.progress = unitState.progress;
    lastState.serialNumber = unitState.serialNumber;
    lastState.elapsedTime = unitState.elapsedTime;
    lastState.lost = unitState.lost;
    if (DeviceConfigurationScreenBase* target = screen.get()) {
        target->setState(state);
    }
}

// The screen keeps the limit as the user typed it; the unit's selections carry it to the next recording.
void DeviceConfigurationScreenController::takeLogSizeLimit() {
    DeviceConfigurationScreenBase* target = screen.get();
    if (!target) {
        return;
    }
    const std::int64_t limit = target->getState().logSizeLimit;
    DeviceConfiguration configuration = configService.getDevice(device.serialNumber).configuration;
    // Zero or a negative entry leaves the stored limit as it was. The test has to precede the cast
    // below, which would turn -1 into a huge unsigned number.
    if (limit <= 0) {
        return;
    }
    const std::uint64_t clamped = std::min(static_cast<std::uint64_t>(limit), DeviceConfiguration::kMaxLogSizeLimitGB);
    // This runs on every update, so the configuration is stored only when the limit differs. An
    // entry of 2000000 is clamped to 1048576; once that is stored, the same entry causes no
    // further store.
    if (clamped != configuration.logSizeLimitGB) {
        configuration.logSizeLimitGB = clamped;
        configService.storeConfiguration(device.serialNumber, configuration);
    }
}

void DeviceConfigurationScreenController::forceUpdate() {
    onUpdate(lastState);
}

void DeviceConfigurationScreenController::clickLoadProject() {
    const std::string& serial = device.serialNumber;
    const std::string project = screenChoices().project;
    DeviceConfiguration configuration = configService.getDevice(serial).configuration;
    // An empty choice or a project that is not open clears the selection. An open project with a
    // build is loaded and selected; an open one without a build leaves the earlier selection in
    // place.
    if (project.empty() || projectService.getProject(project).path.segments.empty()) {
        configuration.projectName.clear();
    } else if (projectService.builtWhenLastSeen(project)) {
        deviceService.loadProject(serial, project);
        configuration.projectName = project;
    }
    configService.storeConfiguration(serial, configuration);
    // The monitor screen remembers which monitor it loaded; forgetting it makes the next
    // updateState there load the read list and plot buffers again, even for the same monitor name.
    monitorController.forgetLoadedMonitor();
    forceUpdate();
}

// What gets written is the stored parameter configuration, so a choice on the screen counts only
// after updateParameterConfig has stored it.
void DeviceConfigurationScreenController::clickLoadConfiguration() {
    configService.loadParameterConfiguration(device.serialNumber);
    forceUpdate();
}

void DeviceConfigurationScreenController::clickLogEnable() {
    const std::string& serial = device.serialNumber;
    const DeviceConfigurationScreenBase::ConfigurationScreenState choices = screenChoices();
    DeviceConfiguration configuration = configService.getDevice(serial).configuration;
    if (choices.logEnabled) {
        configuration.logEnabled = false;
        configService.storeConfiguration(serial, configuration);
    } else {
        const std::vector<std::string> logSetups = configService.getResourcesAvailable(serial, resource_kind::LOGSETUP);
        if (logSetups.empty()) {
            configuration.logSetupName.clear();
            configuration.logEnabled = false;
        } else {
            if (std::find(logSetups.begin(), logSetups.end(), configuration.logSetupName) == logSetups.end()) {
                configuration.logSetupName = logSetups.front();
            }
            configuration.logEnabled = true;
        }
        // updateLogSetup reads the configuration anew, so logEnabled has to be stored first or it
        // would be lost.
        configService.storeConfiguration(serial, configuration);
        updateLogSetup();
    }
    forceUpdate();
}

void DeviceConfigurationScreenController::clickOverwriteEnable() {
    const std::string& serial = device.serialNumber;
    const bool overwrite = screenChoices().logOverwrite;
    DeviceConfiguration configuration = configService.getDevice(serial).configuration;
    configuration.logOverwrite = !overwrite;
    configService.storeConfiguration(serial, configuration);
    forceUpdate();
}

// Only stores the choice; the register write is queued by DeviceConfigService::setExecutionIndex,
// which is not called here.
void DeviceConfigurationScreenController::setExecutionSpeed() {
    const std::string& serial = device.serialNumber;
    const std::uint8_t speed = screenChoices().executionSpeed;
    DeviceConfiguration configuration = configService.getDevice(serial).configuration;
    configuration.executionSpeed = speed;
    configService.storeConfiguration(serial, configuration);
    forceUpdate();
}

void DeviceConfigurationScreenController::updateParameterConfig() {
    const std::string& serial = device.serialNumber;
    const std::string chosen = screenChoices().configuration;
    DeviceConfiguration configuration = configService.getDevice(serial).configuration;
    // "default" becomes the empty name unless the project has a configuration called that; both
    // names give the build's default values.
    configuration.parameterConfiguration = isAvailable(resource_kind::CONFIGURATION, chosen) ? chosen : "";
    configService.storeConfiguration(serial, configuration);
    forceUpdate();
}

void DeviceConfigurationScreenController::updateLogSetup() {
    const std::string& serial = device.serialNumber;
    const std::string chosen = screenChoices().logSetup;
    DeviceConfiguration configuration = configService.getDevice(serial).configuration;
    // A name that the project lacks is stored as the empty name.
    configuration.logSetupName = isAvailable(resource_kind::LOGSETUP, chosen) ? chosen : "";
    configService.storeConfiguration(serial, configuration);
    forceUpdate();
}
