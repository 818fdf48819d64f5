#pragma once

#include <string>
#include <vector>

// A resource that another program added to a project's folders, or removed from them, as a new listing of the folder
// found it: the resource path ("projects", P, kind, NAME) and which of the two.
struct ResourceListChange {
    std::vector<std::string> segments;
    bool added = false;
    bool operator==(const ResourceListChange&) const = default;
};
