#pragma once

#include "device/DeviceDTO.h"
#include "device/HILDeviceStateDTO.h"
#include "ui/ScreenLink.h"
#include "ui/device/DeviceConfigurationScreenBase.h"
#include "ui/device/DeviceConfigurationScreenControllerBase.h"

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
class DeviceConfigurationScreenController : public DeviceConfigurationScreenControllerBase {
public:
    DeviceConfigurationScreenController(const DeviceDTO& device, DeviceService& deviceService,
                                        DeviceConfigService& configService, ProjectService& projectService,
                                        DeviceMonitorScreenController& monitorController);
    ~DeviceConfigurationScreenController() override;

    void setScreen(DeviceConfigurationScreenBase* newScreen) override { screen = newScreen; }
    // The state of the unit's selections, after repairing those its project no
    // longer has; the unit flags false.
    DeviceConfigurationScreenBase::ConfigurationScreenState makeScreenState();

    void clickLoadProject() override;
    void clickLoadConfiguration() override;
    void clickLogEnable() override;
    void setExecutionSpeed() override;
    void updateParameterConfig() override;
    void updateLogSetup() override;
    void clickOverwriteEnable() override;
    void forceUpdate() override;
    // Builds the state with the unit's flags and sends it to the screen.
    void onUpdate(const HILDeviceStateDTO& state) override;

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
};
