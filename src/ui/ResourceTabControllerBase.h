#pragma once

#include <memory>
#include <string>
#include <vector>

#include "model/ProjectSpec.h"

class Resource;
class ResourceTab;

// What a resource tab and the editors inside it call: save the document, read the project's spec, open
// another resource.
class ResourceTabControllerBase {
public:
    virtual ~ResourceTabControllerBase() = default;
    virtual void setTab(ResourceTab* tab) = 0;
    // True when the document is on disk as given; false when the save failed, which the user has been told.
    virtual bool saveResource(std::vector<std::string> path, std::shared_ptr<Resource> resource) = 0;
    virtual std::shared_ptr<const ProjectSpec> getProjectSpec(std::vector<std::string> path) = 0;
    virtual void browseToResource(std::vector<std::string> path) = 0;
};
