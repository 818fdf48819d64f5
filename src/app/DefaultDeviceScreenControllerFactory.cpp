/*
 * Builds a new set of three screen controllers for one device on each call and passes their
 * ownership to the caller, keeping no pointer to them.
 */
#include "app/DefaultDeviceScreenControllerFactory.h"

#include "device/DeviceConfigurationScreenController.h"
#include "device/DeviceMonitorScreenController.h"
#include "device/DeviceScopeScreenController.h"

#include <memory>
#include <utility>

// Only references are stored, so the three services must outlive this factory.
DefaultDeviceScreenControllerFactory::DefaultDeviceScreenControllerFactory(DeviceService& deviceService,
                                                                           DeviceConfigService& configService,
                                                                           ProjectService& projectService)
    : deviceService(deviceService), configService(configService), projectService(projectService) {}

DeviceScreenControllers DefaultDeviceScreenControllerFactory::createScreenControllers(const DeviceDTO& device) {
    auto monitor =
        std::make_unique<DeviceMonitorScreenController>(device, deviceService, configService, projectService);
    // The monitor controller must exist before this line, which dereferences it. Moving its
    // unique_ptr into the result later changes the owner but not the object's address, so a
    // reference to it stays valid.
    auto configuration = std::make_unique<DeviceConfigurationScreenController>(device, deviceService, configService,
                                                                               projectService, *monitor);
    DeviceScreenControllers made;
    made.monitor = std::move(monitor);
    made.scope = std::make_unique<DeviceScopeScreenController>(device, deviceService, configService, projectService);
    made.configuration = std::move(configuration);
    return made;
}
