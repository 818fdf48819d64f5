#pragma once

#include "device/DeviceDTO.h"
#include "model/signals/SignalBuffers.h"
#include "ui/ScreenLink.h"
#include "ui/device/DeviceScopeScreenBase.h"
#include "ui/device/DeviceScopeScreenControllerBase.h"

#include <atomic>
#include <memory>
#include <string>

class DeviceConfigService;
class DeviceService;
class ProjectService;
struct HILDeviceStateDTO;

// The logic behind a unit's scope screen: fills the screen's choices from the
// project, starts a capture of the chosen log setup's signals, follows it on
// the screen's periodic tick, fetches the captured data on the unit's write
// thread and hands it to the screen once.
//
// The flags and the fetched data live in a record shared with the queued
// fetches: a fetch still queued when the controller is destroyed is dropped. At
// most one fetch is queued at a time, and a fetched capture that has not been
// handed over is never replaced.
class DeviceScopeScreenController : public DeviceScopeScreenControllerBase {
public:
    DeviceScopeScreenController(const DeviceDTO& device, DeviceService& deviceService,
                                DeviceConfigService& configService, ProjectService& projectService);
    ~DeviceScopeScreenController() override;

    void setScreen(DeviceScopeScreenBase* newScreen) override { screen = newScreen; }
    // The screen's current choices completed from the project and the
    // controller's flags.
    DeviceScopeScreenBase::ScopeScreenState readState() override;
    // readState, sent to the screen.
    void updateState() override;
    // One tick of following a capture, then updateState.
    void periodicUpdate() override;
    // Starts a capture with the screen's current choices; a refused one leaves
    // the controller idle and its reason in the state's message.
    void startCapture() override;
    // Stops the running capture and fetches what was captured; the next tick
    // hands it over.
    void stopCapture() override;
    virtual void onUpdate(const HILDeviceStateDTO& state);

    bool isRunning() const { return shared->running.load(); }
    bool isCapturing() const { return shared->capturing.load(); }
    bool isDataReady() const { return shared->dataReady.load(); }

    // Set by the device tab through setScreen when it builds the screen.
    ScreenLink<DeviceScopeScreenBase> screen;

private:
    struct Shared {
        // A capture was started and its data not yet handed to the screen.
        std::atomic<bool> running{false};
        // The data application is still capturing.
        std::atomic<bool> capturing{false};
        // scopeData holds fetched data not yet handed to the screen.
        std::atomic<bool> dataReady{false};
        // A fetch is queued and has not run yet.
        std::atomic<bool> fetchPending{false};
        std::unique_ptr<NamedTimedMultiSignalBuffer> scopeData;
        // The controller of the unit that the pending fetch was queued on.
        std::weak_ptr<void> fetchOn;
    };

    // Queues a fetch of the capture, stopping it first when asked; false when
    // none could be queued.
    bool queueFetch(bool stopFirst, const std::string& name);

    DeviceDTO device;
    DeviceConfigService& configService;
    std::shared_ptr<Shared> shared = std::make_shared<Shared>();
    std::string refusal;
};
