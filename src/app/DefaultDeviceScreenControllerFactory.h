#pragma once

#include "ui/device/DeviceScreenControllerFactory.h"

class DeviceConfigService;
class DeviceService;
class ProjectService;

// Makes the device layer's screen controllers over the studio's services; the configuration screen's controller is
// given the monitor screen's, whose loaded monitor it resets when a project is loaded.
class DefaultDeviceScreenControllerFactory : public DeviceScreenControllerFactory {
public:
    DefaultDeviceScreenControllerFactory(DeviceService& deviceService, DeviceConfigService& configService,
                                         ProjectService& projectService);

    DeviceScreenControllers createScreenControllers(const DeviceDTO& device) override;

private:
    DeviceService& deviceService;
    DeviceConfigService& configService;
    ProjectService& projectService;
};
