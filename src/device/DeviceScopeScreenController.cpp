/*
 * Follows a unit's scope capture by polling. startCapture raises the flags of the shared record,
 * and each periodicUpdate then takes one step: it asks whether the unit still captures, queues the
 * fetch, or hands the fetched data to the screen. The fetch runs as a request on the unit and
 * reports back through the same flags, so the tick never waits for it. running is held from the
 * start until the data is handed over or the capture is given up, and it blocks a second start
 * meanwhile. Start, stop and tick each end by sending the screen a state built by readState.
 */
#include "device/DeviceScopeScreenController.h"

#include "device/DeviceConfigService.h"
#include "device/HILDeviceDataApplication.h"
#include "device/HILDeviceStateDTO.h"
#include "device/controller/HILDeviceController.h"
#include "device/scope/HILDeviceScopeApplication.h"
#include "model/resources/ResourceKinds.h"

#include <algorithm>
#include <utility>

DeviceScopeScreenController::DeviceScopeScreenController(const DeviceDTO& device, DeviceService&,
                                                         DeviceConfigService& configService, ProjectService&)
    : device(device), configService(configService) {}

DeviceScopeScreenController::~DeviceScopeScreenController() = default;

DeviceScopeScreenBase::ScopeScreenState DeviceScopeScreenController::readState() {
    DeviceScopeScreenBase::ScopeScreenState state;
    if (DeviceScopeScreenBase* target = screen.get()) {
        state = target->getState();
    }
    const std::string& serial = device.serialNumber;
    state.running = shared->running.load();
    state.logSetups = configService.getResourcesAvailable(serial, resource_kind::LOGSETUP);
    // Only an empty choice is filled in, with the first setup of the list; with no setups it stays
    // empty and the screen is disabled.
    if (state.logSetup.empty() && !state.logSetups.empty()) {
        state.logSetup = state.logSetups.front();
    }
    state.enabled = !state.logSetups.empty();
    state.triggerSignals = {""};
    if (!state.logSetup.empty()) {
        const std::vector<std::string> enabled = configService.getEnabledSignals(serial, state.logSetup);
        state.triggerSignals.insert(state.triggerSignals.end(), enabled.begin(), enabled.end());
    }
    // A trigger signal chosen under another log setup is cleared when the present setup does not
    // offer it.
    if (std::find(state.triggerSignals.begin(), state.triggerSignals.end(), state.triggerSignal) ==
        state.triggerSignals.end()) {
        state.triggerSignal.clear();
    }
    state.message = refusal;
    return state;
}

void DeviceScopeScreenController::updateState() {
    DeviceScopeScreenBase::ScopeScreenState state = readState();
    if (DeviceScopeScreenBase* target = screen.get()) {
        target->setState(state);
    }
}

void DeviceScopeScreenController::startCapture() {
    if (shared->running.load()) {
        // The capture under way has not been handed over yet.
        updateState();
        return;
    }
    // Taken from readState and not straight from the screen, so that the default log setup and a
    // cleared trigger signal reach the capture as well.
    const DeviceScopeScreenBase::ScopeScreenState state = readState();
    DeviceConfigService::DeviceScopeConfig config;
    config.logSetup = state.logSetup;
    config.triggerSignal = state.triggerSignal;
    config.timeSpan = state.timeSpan;
    config.rateIndex = state.rateIndex;
    config.triggerLevel = state.triggerLevel;
    config.edge = state.edge;

    shared->running.store(true);
    shared->capturing.store(true);
    // A fetch stores its data only while this flag is down, so it has to be lowered before the new
    // capture can deliver.
    shared->dataReady.store(false);
    std::string why;
    if (configService.triggerScope(device.serialNumber, config, &why)) {
        refusal.clear();
    } else {
        // With running down again, ticks only refresh the screen and the next start is accepted.
        shared->running.store(false);
        shared->capturing.store(false);
        refusal = why;
    }
    updateState();
}

bool DeviceScopeScreenController::queueFetch(bool stopFirst, const std::string& name) {
    // Asked for anew on each fetch: of the description kept since construction only the serial
    // number is used, as the controller and application in it may have changed.
    const DeviceDTO current = configService.getDevice(device.serialNumber);
    HILDeviceScopeApplication* application = HILDeviceScopeApplication::of(current.application);
    if (!current.controller || !application) {
        return false;
    }
    // Raised before the request is queued, because the request may run at once on another thread.
    // Raised afterwards, it could overwrite the fetch's own reset and stay up with nothing
    // pending.
    shared->fetchPending.store(true);
    shared->fetchOn = current.controller->lifetime();
    // The request captures a plain pointer: a captured shared_ptr would keep the record alive, and
    // the weak owner given beside it would not expire with the controller.
    Shared* state = shared.get();
    current.controller->addRequest(
        std::weak_ptr<void>(shared),
        [state, application, stopFirst] {
            if (stopFirst) {
                application->stopScope();
            }
            std::unique_ptr<NamedTimedMultiSignalBuffer> data = application->getScopeData();
            // Data fetched earlier and not yet handed over stays: the capture's
            // buffer leaves the data application only once, so a later fetch could
            // only bring an empty one.
            if (!state->dataReady.load()) {
                // The data is stored before dataReady is raised, since the tick reads scopeData as
                // soon as it sees the flag. fetchPending falls last, so a finished fetch with data
                // to hand over is at no moment without a raised flag.
                state->scopeData = std::move(data);
                state->dataReady.store(true);
            }
            state->fetchPending.store(false);
        },
        name);
    return true;
}

void DeviceScopeScreenController::stopCapture() {
    if (!shared->running.load()) {
        updateState();
        return;
    }
    if (shared->fetchPending.load() || shared->dataReady.load()) {
        // What the queued fetch brings (or has brought) is the capture; the next tick hands it over.
        updateState();
        return;
    }
    if (!queueFetch(true, "stop capture from scope screen controller")) {
        // The unit is gone, and its capture with it.
        shared->running.store(false);
    }
    // running stays set, so that the next tick hands the data over.
    updateState();
}

void DeviceScopeScreenController::periodicUpdate() {
    if (shared->running.load()) {
        if (shared->fetchPending.load() && shared->fetchOn.expired()) {
            // The unit was unplugged with the fetch still queued: there is nothing
            // left to fetch.
            shared->fetchPending.store(false);
            shared->running.store(false);
        } else if (shared->dataReady.load()) {
            std::unique_ptr<NamedTimedMultiSignalBuffer> data = std::move(shared->scopeData);
            shared->dataReady.store(false);
            shared->running.store(false);
            // With no screen, or when the fetch brought nothing, the data is dropped here and the
            // capture still counts as finished.
            if (DeviceScopeScreenBase* target = screen.get(); target && data) {
                target->setScopeView(std::move(data));
            }
        } else if (shared->fetchPending.load()) {
            // The fetch queued earlier has not run yet; a second one could only bring
            // an empty capture.
        } else if (shared->capturing.load()) {
            HILDeviceScopeApplication* application =
                HILDeviceScopeApplication::of(configService.getDevice(device.serialNumber).application);
            if (!application) {
                shared->capturing.store(false);
                shared->running.store(false);
            } else {
                // Completion outweighs a scope that still reports running. Once this stores false,
                // the next tick queues the fetch and a later one hands the data over.
                shared->capturing.store(application->isScopeComplete() ? false : application->isScopeRunning());
            }
        } else if (!queueFetch(false, "get scope data from periodic update")) {
            // No data can come any more; left set, running would turn away each later start.
            shared->running.store(false);
        }
    }
    updateState();
}

void DeviceScopeScreenController::onUpdate(const HILDeviceStateDTO&) {}
