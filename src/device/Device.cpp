/*
 * Builds and tears down the record of one unit, and copies its fields into a DTO whose controller
 * and application are plain pointers, still owned by the record.
 */
#include "device/Device.h"

#include "device/HILDeviceDataApplication.h"
#include "device/controller/HILDeviceController.h"

Device::Device() = default;

Device::Device(std::string serialNumber, std::string name, std::unique_ptr<HILDeviceController> controller,
               std::unique_ptr<HILDeviceDataApplication> application)
    : serialNumber(std::move(serialNumber)), name(std::move(name)), controller(std::move(controller)),
      application(std::move(application)) {}

Device::~Device() {
    // Members would otherwise be destroyed in reverse order of declaration, the application before
    // the controller.
    controller.reset();
    application.reset();
}

DeviceDTO Device::toDTO() const {
    DeviceDTO dto;
    dto.name = name;
    dto.serialNumber = serialNumber;
    dto.configuration = configuration;
    dto.controller = controller.get();
    dto.application = application.get();
    return dto;
}
