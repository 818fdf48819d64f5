#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "app/loading/ProjectSpecReader.h"
#include "ui/tabs/ResourceTabControllerBase.h"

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
    // Reads a spec that is not cached on a worker (see ProjectSpecReader); the read is cancelled and its worker
    // joined when the controller goes, with its tab.
    void requestProjectSpec(std::vector<std::string> path, AssetManager& gui, SpecCompletion done) override;
    // Opens the resource's tab when it is registered; does nothing otherwise.
    void browseToResource(std::vector<std::string> path) override;
    // Drops the resource's tab from the tabs kept, then opens the resource as for browseToResource.
    void reopenResource(std::vector<std::string> path) override;

private:
    ResourceTab* tab = nullptr;
    ProjectService& projectService;
    NavigationService& navigation;
    UIGraphicsAccesoryBuilder& uiBuilder;
    // One per project path asked for; last, so that no read outlives what it reports to.
    std::map<std::vector<std::string>, std::unique_ptr<ProjectSpecReader>> specReaders;
};
