#pragma once

#include <map>
#include <set>
#include <string>
#include <unordered_map>

#include "model/resources/ResourcePath.h"

// Summary of a loaded project: its path and, per resource kind, the sorted names of its resources.
struct ProjectDTO {
    ResourcePath path;
    std::unordered_map<std::string, std::set<std::string>> resources;
    // The kinds whose folder could not be listed, as it is not a folder: kind -> why, in words for the user.
    std::map<std::string, std::string> leftOutKinds;
};
