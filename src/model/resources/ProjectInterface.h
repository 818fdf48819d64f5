#pragma once

#include <string>
#include <unordered_map>

#include "model/resources/ProjectSignal.h"
#include "model/resources/Resource.h"

// The interface description of a project's last build.
class ProjectInterface : public Resource {
public:
    ~ProjectInterface() override = default;

    std::unordered_map<std::string, ProjectSignal> signals;
};
