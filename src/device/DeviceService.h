#pragma once

#include <memory>
#include <string>
#include <vector>

#include "device/DeviceDTO.h"

class ProjectService;
class DeviceRegistry;
class UIGraphicsAccesoryBuilder;
class Workspace;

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
    // Every unit that has the project loaded lets go of it: its scope capture ends, its recording is closed, its
    // selections of the project's resources are cleared, and the request "unload project" stops it and leaves it idle
    // with no project (HILDeviceController::releaseImage). The names of those units (the serial number of one
    // without a name), in serial-number order; none for an empty name.
    std::vector<std::string> unloadProject(const std::string& projectName);
    // From now on a project that leaves the workspace is let go of by the units that have it loaded, and the user is
    // told which units did, through `messages`. Both must outlive this service's use of them; the workspace may
    // outlive the service.
    void followWorkspace(Workspace& workspace, UIGraphicsAccesoryBuilder& messages);
    static constexpr const char* kProjectClosedTitle = "Project taken off the unit";

    // The folder of an open project; empty when no project of that name is open. Looks at no disk.
    std::string projectFolder(const std::string& projectName) const;
    // Whether a project's folder is known to be no longer there (moved or deleted behind the studio's back); false
    // when it is there or when that cannot be told. Looks at the disk: beside the window, on the project's looking
    // thread; holds nothing of the service.
    static bool vanished(const std::string& folder);
    // "The folder of the project "P", F, is gone." for the user, before what could not be done.
    static std::string vanishedFolderText(const std::string& projectName, const std::string& folder);
    static constexpr const char* kVanishedFolderTitle = "Project folder missing";

    DeviceRegistry& getRegistry() const { return registry; }
    ProjectService& getProjectService() const { return projectService; }

private:
    DeviceRegistry& registry;
    ProjectService& projectService;
    // Expires with the service: the workspace's listener does nothing afterwards.
    std::shared_ptr<int> alive = std::make_shared<int>(0);
};
