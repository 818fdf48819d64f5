#pragma once

#include <memory>
#include <string>
#include <unordered_map>

#include "model/resources/Project.h"

// The projects the studio has open, by project name. Removing an entry destroys the project. The project service
// changes the map directly, under its registry lock. The connected units are kept apart, in the device floor's
// registry.
class Workspace {
public:
    Workspace();
    virtual ~Workspace();

    Workspace(const Workspace&) = delete;
    Workspace& operator=(const Workspace&) = delete;

    std::unordered_map<std::string, std::unique_ptr<Project>> projects;
};
