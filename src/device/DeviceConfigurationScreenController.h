#pragma once

#include "device/DeviceDTO.h"
#include "device/HILDeviceStateDTO.h"
#include "ui/DeviceConfigurationScreenBase.h"
#include "ui/ScreenLink.h"

#include <memory>

class DeviceConfigService;
class DeviceMonitorScreenController;
class DeviceService;
class ProjectService;

// The logic behind a unit's configuration screen: which project the unit runs,
// which parameter configuration is written into it, logging with its log setup
// and overwrite mode, and the execution speed. Each screen operation reads the
// screen's current choices, changes the unit's selections (on a copy stored
// back whole) or queues work on the unit, and sends a fresh state. Stale
// selections are repaired on every state. GUI thread only.
class DeviceConfigurationScreenController {
public:
    DeviceConfigurationScreenController(const DeviceDTO& device, DeviceService& deviceService,
                                        DeviceConfigService& configService, ProjectService& projectService,
                                        DeviceMonitorScreenController& monitorController);
    virtual ~DeviceConfigurationScreenController();

    DeviceConfigurationScreenController(const DeviceConfigurationScreenController&) = delete;
    DeviceConfigurationScreenController& operator=(const DeviceConfigurationScreenController&) = delete;

    void setScreen(DeviceConfigurationScreenBase* newScreen) { screen = newScreen; }
    // Expires when the controller is destroyed: deferred calls of the screen check it before calling.
    std::weak_ptr<void> lifetime() const { return alive; }
    // The state of the unit's selections, after repairing those its project no
    // longer has; the unit flags false.
    DeviceConfigurationScreenBase::ConfigurationScreenState makeScreenState();

    virtual void clickLoadProject();
    virtual void clickLoadConfiguration();
    virtual void clickLogEnable();
    virtual void setExecutionSpeed();
    virtual void updateParameterConfig();
    virtual void updateLogSetup();
    virtual void clickOverwriteEnable();
    // onUpdate with the last unit state.
    virtual void forceUpdate();
    // Builds the state with the unit's flags and sends it to the screen.
    virtual void onUpdate(const HILDeviceStateDTO& state);

private:
    DeviceConfigurationScreenBase::ConfigurationScreenState screenChoices();
    bool isAvailable(const std::string& kind, const std::string& name);
    void takeLogSizeLimit();

    DeviceDTO device;
    DeviceService& deviceService;
    DeviceConfigService& configService;
    ProjectService& projectService;
    DeviceMonitorScreenController& monitorController;
    ScreenLink<DeviceConfigurationScreenBase> screen;
    HILDeviceStateDTO lastState;
    std::shared_ptr<int> alive = std::make_shared<int>(0);
};
