#include "device/scope/HILDeviceScopeApplication.h"

#include "core/Logger.h"
#include "device/controller/HILDeviceController.h"
#include "device/protocol/StreamParser.h"
#include "device/signals/ReadListConfigurator.h"

#include <mutex>

HILDeviceScopeApplication::HILDeviceScopeApplication(HILDeviceController& controller)
    : HILDeviceDataApplication(controller), unitLifetime(controller.lifetime()) {
    // A capture of a lost unit will never fill: it ends with what it has, so that the scope screen is not left
    // waiting.
    controller.addLinkLossListener(std::weak_ptr<void>(scopeAlive), [this] { endCapture(kLinkLost); });
    // Nor will a capture whose start the unit did not confirm: it ends, and the user is told why.
    controller.addWriteFaultListener(std::weak_ptr<void>(scopeAlive),
                                     [this](const std::string& fault) { endCapture(fault); });
}

void HILDeviceScopeApplication::endCapture(const std::string& reason) {
    // A capture that filled up is on its way back to the status list already, and ended as asked.
    if (!scopeMode.load() || capture.isComplete()) {
        return;
    }
    capture.setEndReason(kEndedEarly + reason);
    stopScope();
}

HILDeviceScopeApplication::~HILDeviceScopeApplication() {
    // Normally the unit's threads are joined before this; when they are not, no delivery may reach the capture
    // while it is being freed.
    if (controller != nullptr && !unitLifetime.expired()) {
        controller->removeMultiSignalListener(this);
    }
    scopeAlive.reset();
}

HILDeviceScopeApplication* HILDeviceScopeApplication::of(HILDeviceDataApplication* application) {
    return dynamic_cast<HILDeviceScopeApplication*>(application);
}

void HILDeviceScopeApplication::multiSignalRead(const TimedMultiSignalSample& sample) {
    if (!scopeRunning.load()) {
        HILDeviceDataApplication::multiSignalRead(sample);
        return;
    }
    if (capture.addSample(sample) != MultiSignalBufferController::SampleResult::Completed) {
        return;
    }
    ostrel::log << ostrel::INFO << "scope buffer full..." << std::endl;
    if (controller == nullptr) {
        return;
    }
    // Already under the notification lock: no more samples of the scope list are decoded from here on.
    controller->getParser().configureMultiRegisterParser({}, ReadListConfigurator::kStoppedListId);
    controller->addRequest(
        std::weak_ptr<void>(scopeAlive),
        [this] {
            if (scopeMode.load()) {
                stopScope();
            }
            ostrel::log << ostrel::INFO << "scope stopped..." << std::endl;
        },
        "stop scope after capture complete");
}

void HILDeviceScopeApplication::multiSignalReadBatch(const TimedMultiSignalBatch& batch) {
    if (scopeRunning.load()) {
        // A capture began after the batch was decoded (by the read-list protocol it holds no samples of the scope
        // list): sample by sample, as a capture takes them.
        MultiSignalReadListener::multiSignalReadBatch(batch);
        return;
    }
    HILDeviceDataApplication::multiSignalReadBatch(batch);
}

HILDeviceStateDTO HILDeviceScopeApplication::getState() {
    HILDeviceStateDTO state = HILDeviceDataApplication::getState();
    state.scopeProgress = state.scopeRunning ? capture.progress() : 0.0;
    return state;
}

std::string HILDeviceScopeApplication::configureScopeBuffer(const MultiSignalBufferConfiguration& configuration) {
    std::string refusal = capture.configure(configuration);
    if (!refusal.empty()) {
        ostrel::log << ostrel::ERROR << refusal << std::endl;
        return refusal;
    }
    // Read by updateReadList, which the unit's write thread also runs.
    std::lock_guard<Spinlock> guard(*spinlock);
    scopeSignals = configuration.signals;
    scopeDecimationExponent = configuration.decimation;
    triggerSignal = configuration.triggerSignal;
    triggerLevel = configuration.triggerLevel;
    triggerEdge = configuration.triggerEdge;
    return {};
}

void HILDeviceScopeApplication::stopAndFlushMulti() {
    if (controller == nullptr) {
        return;
    }
    HILDeviceController* unit = controller;
    unit->runSyncRequest([unit] { unit->getReadListConfigurator().stopReadingList(); }, "stop and flush");
}

void HILDeviceScopeApplication::startScope() {
    stopAndFlushMulti();
    scopeMode.store(true);
    scopeRunning.store(false);
    updateReadList();
    scopeRunning.store(true);
    if (controller != nullptr) {
        HILDeviceController* unit = controller;
        unit->addRequest(
            std::weak_ptr<void>(scopeAlive), [unit] { unit->getReadListConfigurator().startReadingList(); },
            "start scope");
    }
}

void HILDeviceScopeApplication::stopScope() {
    ostrel::log << ostrel::INFO << "stopping scope..." << std::endl;
    scopeRunning.store(false);
    scopeMode.store(false);
    ostrel::log << ostrel::INFO << "updating read list..." << std::endl;
    updateReadList();
    if (controller != nullptr) {
        ostrel::log << ostrel::INFO << "adding request to start reading..." << std::endl;
        HILDeviceController* unit = controller;
        unit->addRequest(
            std::weak_ptr<void>(scopeAlive), [unit] { unit->getReadListConfigurator().startReadingList(); },
            "start reading after stop scope");
    }
    ostrel::log << ostrel::INFO << "scope stopped" << std::endl;
}

bool HILDeviceScopeApplication::isScopeComplete() {
    return capture.isComplete();
}

bool HILDeviceScopeApplication::isScopeRunning() {
    return scopeRunning.load();
}

std::unique_ptr<NamedTimedMultiSignalBuffer> HILDeviceScopeApplication::getScopeData() {
    auto data = std::make_unique<NamedTimedMultiSignalBuffer>();
    data->names = capture.getConfiguration().signals;
    data->buffer = capture.takeBuffer();
    data->endReason = capture.getEndReason();
    if (data->endReason.empty() && data->buffer && data->buffer->times.size() < 2) {
        data->endReason = whyEmpty();
    }
    return data;
}

std::string HILDeviceScopeApplication::whyEmpty() const {
    if (controller != nullptr && controller->getRunMode() != 1) {
        return "The unit is not running, so it sent no samples. Start it with the run button, then capture.";
    }
    const MultiSignalBufferConfiguration settings = capture.getConfiguration();
    if (!settings.triggerSignal.empty()) {
        return "The trigger on " + settings.triggerSignal + " did not fire before the capture was stopped.";
    }
    return "No samples of the captured signals arrived before the capture was stopped.";
}
