#pragma once

#include "ui/ForwardDeclarations.h"
#include "ui/device/DeviceConfigurationScreenBase.h"

#include <memory>

// What the configuration screen and the device tab call on the logic behind the configuration screen. Each screen
// operation reads the screen's current choices through its getState, acts, and sends the screen a fresh state.
class DeviceConfigurationScreenControllerBase {
public:
    DeviceConfigurationScreenControllerBase() = default;
    virtual ~DeviceConfigurationScreenControllerBase() = default;

    DeviceConfigurationScreenControllerBase(const DeviceConfigurationScreenControllerBase&) = delete;
    DeviceConfigurationScreenControllerBase& operator=(const DeviceConfigurationScreenControllerBase&) = delete;

    // The screen to drive; null detaches it. A destroyed screen is no longer called.
    virtual void setScreen(DeviceConfigurationScreenBase* screen) = 0;

    virtual void clickLoadProject() = 0;
    virtual void clickLoadConfiguration() = 0;
    virtual void clickLogEnable() = 0;
    virtual void clickOverwriteEnable() = 0;
    virtual void setExecutionSpeed() = 0;
    virtual void updateParameterConfig() = 0;
    virtual void updateLogSetup() = 0;
    // onUpdate with the last unit state.
    virtual void forceUpdate() = 0;
    // The unit's current state, from the device tab's periodic refresh.
    virtual void onUpdate(const HILDeviceStateDTO& state) = 0;

    // Expires when the controller is destroyed: deferred calls of the screen check it before calling.
    std::weak_ptr<void> lifetime() const { return alive; }

private:
    std::shared_ptr<int> alive = std::make_shared<int>(0);
};
