#pragma once

#include "ui/ResourceTabControllerBase.h"

class NavigationService;
class ProjectService;
class UIGraphicsAccesoryBuilder;

// Serves every resource tab through the project service and the navigation.
class ResourceTabController : public ResourceTabControllerBase {
public:
    ResourceTabController(ProjectService& projectService, NavigationService& navigation,
                          UIGraphicsAccesoryBuilder& uiBuilder);

    void setTab(ResourceTab* tab) override;
    // Saves the document under the path it carries itself; `path` only names a missing document. A failed save
    // leaves the file as it was and is shown to the user as an error that names the file and the cause, and says
    // that the change was undone: every tab takes back an edit whose save failed.
    bool saveResource(std::vector<std::string> path, std::shared_ptr<Resource> resource) override;
    std::shared_ptr<const ProjectSpec> getProjectSpec(std::vector<std::string> path) override;
    // Opens the resource's tab when it is registered; does nothing otherwise.
    void browseToResource(std::vector<std::string> path) override;

private:
    ResourceTab* tab = nullptr;
    ProjectService& projectService;
    NavigationService& navigation;
    UIGraphicsAccesoryBuilder& uiBuilder;
};
