#pragma once

#include "app/ResourceTabControllerBase.h"

class NavigationService;
class ProjectService;

// Serves every resource tab through the project service and the navigation.
class ResourceTabController : public ResourceTabControllerBase {
public:
    ResourceTabController(ProjectService& projectService, NavigationService& navigation);

    void setTab(ResourceTab* tab) override;
    // Saves the document under the path it carries itself; `path` is not consulted. A failed write is logged by the
    // project service and leaves the file as it was.
    void saveResource(std::vector<std::string> path, std::shared_ptr<Resource> resource) override;
    ProjectSpec getProjectSpec(std::vector<std::string> path) override;
    // Opens the resource's tab when it is registered; does nothing otherwise.
    void browseToResource(std::vector<std::string> path) override;

private:
    ResourceTab* tab = nullptr;
    ProjectService& projectService;
    NavigationService& navigation;
};
