#pragma once

#include <memory>
#include <string>
#include <unordered_map>

#include "model/resources/ProjectResource.h"
#include "model/resources/Resource.h"

// One loaded project folder: its path is "projects", P with the folder's parent as root.
class Project : public Resource {
public:
    Project() = default;
    explicit Project(ResourcePath path) : Resource(std::move(path)) {}
    ~Project() override = default;

    // kind -> resource name -> record
    std::unordered_map<std::string, std::unordered_map<std::string, std::unique_ptr<ProjectResource>>> resources;
    // Opened from a folder the studio cannot write (a kind folder was missing and could not be made): its files are
    // read, but nothing in it is saved, created or renamed.
    bool readOnly = false;
};
