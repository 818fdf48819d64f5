#pragma once

#include <optional>
#include <string>
#include <vector>

#include "core/LifetimeGuard.h"
#include "model/resources/ResourcePath.h"

class AssetManager;
class ExplorerPresenter;
class NavigationService;
class ProjectService;
class ResourceService;
class UIGraphicsAccesoryBuilder;
class Workspace;

// Carries out what the explorer asks of single resources: new resources under free names, duplicates, renames and
// removals. Each keeps the file, the project's registry, the explorer tree and the tab cache in step. Resources are
// addressed as "projects", P, kind, name; their kind folder as "projects", P, kind. A refused duplicate, rename or
// removal is shown to the user as an error that says what was refused and why.
class ResourceLoadController {
public:
    ResourceLoadController(AssetManager& assetManager, NavigationService& navigation, ResourceService& resourceService,
                           ExplorerPresenter& explorer, ProjectService& projectService, Workspace& workspace,
                           UIGraphicsAccesoryBuilder& uiBuilder);
    virtual ~ResourceLoadController();

    ResourceLoadController(const ResourceLoadController&) = delete;
    ResourceLoadController& operator=(const ResourceLoadController&) = delete;

    // The first of base, base1, base2, ... that the kind folder has not registered and whose file name holds nothing
    // on disk (a link to nowhere counts as taken).
    std::string getValidName(std::vector<std::string> folder, std::string base);
    // Creates the kind's empty document under the first free name, shows it and opens its tab; gives its path.
    // Gives an empty path when the resource could not be created: the user is told why, and nothing else is shown.
    std::vector<std::string> createAndNameResource(std::vector<std::string> folder, std::string base);
    // Copies a resource under the first free name made from its own and shows the copy. A copy whose file is on disk
    // already, or that cannot be written, is refused.
    void duplicateResource(std::vector<std::string> path);
    // Renames a resource 1 ms later and opens its tab under the new name. A name that cannot be a file name, or a
    // rename that the project service or the file system refuses, changes nothing; its own name changes nothing,
    // silently.
    void renameResource(std::vector<std::string> path, std::string name);
    // Deletes a resource's file and forgets it 1 ms later, then shows its project's tab. A file the system does not
    // let go is kept with its row and its tab, and the user is told why.
    void removeResource(std::vector<std::string> path);

    // What the background resource service reaches through this controller.
    ProjectService& getProjectService() { return projectService; }
    ExplorerPresenter& getExplorer() { return explorer; }
    NavigationService& getNavigation() { return navigation; }

private:
    void renameNow(const std::vector<std::string>& path, const std::string& name);
    void removeNow(const std::vector<std::string>& path);
    // Logs the refusal and tells the user.
    void refuse(const std::string& title, const std::string& text);
    // The registered complete path of a resource; none when it is not registered.
    std::optional<ResourcePath> registeredPath(const std::vector<std::string>& path) const;

    AssetManager& assetManager;
    NavigationService& navigation;
    ResourceService& resourceService;
    ExplorerPresenter& explorer;
    ProjectService& projectService;
    Workspace& workspace;
    UIGraphicsAccesoryBuilder& uiBuilder;
    // Last: deferred renames and removals are dropped once the controller is gone.
    LifetimeGuard lifetime;
};
