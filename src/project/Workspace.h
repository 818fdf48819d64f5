#pragma once

#include <memory>
#include <string>
#include <unordered_map>

#include "model/resources/Project.h"

class Device;

// What the studio has open: loaded projects by project name and connected units by serial number. Removing an
// entry destroys the project or unit. The services that manage them change the maps directly.
class Workspace {
public:
    Workspace();
    virtual ~Workspace();

    Workspace(const Workspace&) = delete;
    Workspace& operator=(const Workspace&) = delete;

    // The unit registered under the serial number, or null.
    Device* getDevice(const std::string& key) const;

    std::unordered_map<std::string, std::unique_ptr<Project>> projects;
    std::unordered_map<std::string, std::unique_ptr<Device>> devices;
};
