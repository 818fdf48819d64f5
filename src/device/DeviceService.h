#pragma once

#include <string>

#include "device/DeviceDTO.h"

class ProjectService;
class Workspace;

// The read side of the registry of connected units.
class DeviceService {
public:
    DeviceService(Workspace& workspace, ProjectService& projectService);
    virtual ~DeviceService();

    DeviceService(const DeviceService&) = delete;
    DeviceService& operator=(const DeviceService&) = delete;

    // The description of the unit registered under that serial number (exact match); the default description
    // (empty texts, no controller) when none is.
    DeviceDTO getDevice(const std::string& serial) const;

    Workspace& getWorkspace() const { return workspace; }

private:
    Workspace& workspace;
    ProjectService& projectService;
};
