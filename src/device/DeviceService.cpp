#include "device/DeviceService.h"

#include "app/Workspace.h"
#include "device/Device.h"

DeviceService::DeviceService(Workspace& workspace, ProjectService& projectService)
    : workspace(workspace), projectService(projectService) {}

DeviceService::~DeviceService() = default;

DeviceDTO DeviceService::getDevice(const std::string& serial) const {
    const Device* device = workspace.getDevice(serial);
    return device == nullptr ? DeviceDTO{} : device->toDTO();
}
