#pragma once

#include <string>

#include "device/DeviceDTO.h"

class FileSystemInterface;
class ProjectService;
class DeviceRegistry;

// The read side of the registry of connected units, and the loading of a built project onto a unit.
class DeviceService {
public:
    DeviceService(DeviceRegistry& registry, ProjectService& projectService);
    virtual ~DeviceService();

    DeviceService(const DeviceService&) = delete;
    DeviceService& operator=(const DeviceService&) = delete;

    // The description of the unit registered under that serial number (exact match); the default description
    // (empty texts, no controller) when none is.
    DeviceDTO getDevice(const std::string& serial) const;

    // Names the project in the unit's selections and queues "load project" on the unit: the unit's signal tables are
    // replaced by the signals of the project's last build and the build's device image is booted. Nothing happens
    // for an unknown serial number. The caller makes sure the project is open and built.
    void loadProject(const std::string& serial, const std::string& projectName);

    DeviceRegistry& getRegistry() const { return registry; }
    ProjectService& getProjectService() const { return projectService; }

private:
    DeviceRegistry& registry;
    ProjectService& projectService;
};
