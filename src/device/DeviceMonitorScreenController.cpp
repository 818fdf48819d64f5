/*
 * Carries signal values from a unit to its monitor view and the user's writes the other way.
 * updateState settles which monitor is loaded, setViewNames says what to cache, and updateGraphics
 * pushes the cache into the view and queues the read that refills it, so a tick shows what an
 * earlier read fetched. The cache has no lock: readPending hands it over, to the unit's write
 * thread while set and to the GUI thread while clear.
 */
#include "device/DeviceMonitorScreenController.h"

#include "device/DeviceConfigService.h"
#include "device/HILDeviceDataApplication.h"
#include "device/HILDeviceStateDTO.h"
#include "device/controller/HILDeviceController.h"
#include "device/signals/ReadListConfigurator.h"
#include "model/resources/ResourceKinds.h"
#include "project/ProjectService.h"

#include <algorithm>
#include <utility>

namespace {

constexpr std::int64_t kNanosecondsPerSecond = 1000000000;
constexpr std::int32_t kRunning = 4;

} // namespace

DeviceMonitorScreenController::DeviceMonitorScreenController(const DeviceDTO& device, DeviceService&,
                                                             DeviceConfigService& configService,
                                                             ProjectService& projectService)
    : device(device), configService(configService), projectService(projectService) {}

DeviceMonitorScreenController::~DeviceMonitorScreenController() = default;

void DeviceMonitorScreenController::updateState() {
    const std::string serial = device.serialNumber;
    device = configService.getDevice(serial);
    const std::vector<std::string> monitors = configService.getResourcesAvailable(serial, resource_kind::MONITOR);
    if (device.configuration.monitorName.empty() && !monitors.empty()) {
        configService.setMonitor(serial, configService.preferredMonitor(serial, monitors));
        // setMonitor changes the registered unit, not this copy, so the record is read again.
        device = configService.getDevice(serial);
    }

    DeviceMonitorScreenBase::MonitorScreenState state;
    state.enabled = !monitors.empty();
    state.monitors = monitors;
    state.monitor = device.configuration.monitorName;
    if (!state.monitor.empty()) {
        state.monitorData = configService.getMonitor(serial, state.monitor, &state.refusal);
    }

    if (std::find(monitors.begin(), monitors.end(), state.monitor) != monitors.end()) {
        // Dividing and multiplying back drops the part below a second: 5900000000 ns becomes
        // 5000000000. Times within one second therefore compare equal.
        const std::int64_t modified =
            projectService.getResourceLastModTime(
                {"projects", device.configuration.projectName, resource_kind::MONITOR, state.monitor}) /
            kNanosecondsPerSecond * kNanosecondsPerSecond;
        // True for another name, for a later file time, and after forgetLoadedMonitor, which
        // leaves an empty name to compare with.
        if (state.monitor != loadedMonitor || loadedMonitorTime < modified) {
            loadedMonitorTime = modified;
            loadedMonitor = state.monitor;
            configService.loadMonitorConfiguration(serial);
            // On a running unit the new read list also has to be started, so the request is queued
            // after the list was loaded.
            if (device.controller && device.controller->getDeviceState().state == kRunning) {
                HILDeviceController* controller = device.controller;
                controller->addRequest([controller] { controller->getReadListConfigurator().startReadingList(); },
                                       "start reading at update state in monitor screen controller");
            }
            state.reload = true;
        }
    }

    if (DeviceMonitorScreenBase* target = screen.get()) {
        target->setState(state);
    }
}

void DeviceMonitorScreenController::updateGraphics() {
    if (cache->readPending.load()) {
        // A read queued on a unit that has since been unplugged never runs.
        if (!pendingOn.expired()) {
            return;
        }
        cache->readPending.store(false);
    }
    // Rebuilt only here, past the pending check, because a read may still be walking through the
    // old maps when setViewNames is called.
    if (!cacheReady) {
        prepareCache(signalNames, bufferNames);
        cacheReady = true;
    }
    if (DeviceMonitorScreenBase* target = screen.get(); target && target->monitorView) {
        for (const auto& [name, value] : cache->signalValues) {
            target->monitorView->setSignalValue(name, value);
        }
        for (auto& [name, buffer] : cache->signalBuffers) {
            target->monitorView->setSignalBuffer(name, *buffer);
        }
    }

    // A unit that was unplugged since the last update has nothing to read.
    const DeviceDTO current = configService.getDevice(device.serialNumber);
    if (!current.controller || !current.application) {
        return;
    }
    // Set before queuing: the read could otherwise finish first, and a flag set after it would
    // stay set and hold back the following ticks.
    cache->readPending.store(true);
    pendingOn = current.controller->lifetime();
    HILDeviceDataApplication* application = current.application;
    Cache* shared = cache.get();
    current.controller->addRequest(
        std::weak_ptr<void>(cache),
        [shared, application] {
            for (auto& [name, value] : shared->signalValues) {
                value = application->getSignalValue(name);
            }
            // Each copy is kept from one read to the next, so that a read costs what arrived since.
            for (auto& [name, buffer] : shared->signalBuffers) {
                application->readSignalBuffer(name, *buffer);
            }
            // Must stay last, since from here on the GUI thread may read or rebuild the maps.
            shared->readPending.store(false);
        },
        "read signals into buffer at monitor screen controller");
}

void DeviceMonitorScreenController::selectMonitor(const std::string& monitor) {
    configService.setMonitor(device.serialNumber, monitor);
    // A name that the project lacks was stored as none, and updateState then picks the preferred
    // monitor.
    if (monitor != loadedMonitor) {
        updateState();
    }
}

void DeviceMonitorScreenController::setViewNames(std::vector<std::string> names, std::vector<std::string> buffers) {
    signalNames = std::move(names);
    bufferNames = std::move(buffers);
    cacheReady = false;
}

void DeviceMonitorScreenController::prepareCache(std::vector<std::string> names, std::vector<std::string> buffers) {
    // Call only while no read is pending. Values start at 0.0 and buffers empty, and the reads
    // fill just the entries made here.
    cache->signalValues.clear();
    for (const std::string& name : names) {
        cache->signalValues[name] = 0.0;
    }
    cache->signalBuffers.clear();
    for (const std::string& name : buffers) {
        cache->signalBuffers[name] = std::make_unique<TimedSignalBuffer>();
    }
}

void DeviceMonitorScreenController::writeSignal(const std::string& signal, double value) {
    // Looked up anew because the controller may have been replaced or gone since the last
    // updateState. The request runs later, so it captures copies of the name and value.
    const DeviceDTO current = configService.getDevice(device.serialNumber);
    if (!current.controller) {
        return;
    }
    HILDeviceController* controller = current.controller;
    controller->addRequest(
        [controller, signal, value] { DeviceConfigService::writeSignalValue(*controller, signal, value); },
        "write signal");
}

// Nothing to do here: updateState asks the controller for its state when it needs it.
void DeviceMonitorScreenController::onUpdate(const HILDeviceStateDTO&) {}
