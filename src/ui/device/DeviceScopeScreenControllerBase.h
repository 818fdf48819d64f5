#pragma once

#include "ui/device/DeviceScopeScreenBase.h"

#include <memory>

// What the scope screen calls on the logic behind the scope screen.
class DeviceScopeScreenControllerBase {
public:
    DeviceScopeScreenControllerBase() = default;
    virtual ~DeviceScopeScreenControllerBase() = default;

    DeviceScopeScreenControllerBase(const DeviceScopeScreenControllerBase&) = delete;
    DeviceScopeScreenControllerBase& operator=(const DeviceScopeScreenControllerBase&) = delete;

    // The screen to drive; null detaches it. A destroyed screen is no longer called.
    virtual void setScreen(DeviceScopeScreenBase* screen) = 0;

    // The screen's current choices completed from the project and the capture's progress.
    virtual DeviceScopeScreenBase::ScopeScreenState readState() = 0;
    // readState, sent to the screen.
    virtual void updateState() = 0;
    // One tick of following a capture; ends by sending a fresh state.
    virtual void periodicUpdate() = 0;
    // The play button: starts a capture with the screen's current choices.
    virtual void startCapture() = 0;
    // The stop button: stops the capture; a later tick hands its data to the screen.
    virtual void stopCapture() = 0;

    // Expires when the controller is destroyed: the screen's deferred ticks check it before calling.
    std::weak_ptr<void> lifetime() const { return alive; }

private:
    std::shared_ptr<int> alive = std::make_shared<int>(0);
};
