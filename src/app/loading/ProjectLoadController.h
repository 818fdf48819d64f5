#pragma once

#include <string>
#include <vector>

#include "core/LifetimeGuard.h"

class ApplicationConfigController;
class AssetManager;
class DeviceRegistry;
class ExplorerPresenter;
class NavigationService;
class ProjectService;
class ResourceService;
class UIGraphicsAccesoryBuilder;

// Opens project folders in the workspace, creates, renames and closes projects, and keeps the project list of the
// settings file in step with what is open. Closing a project leaves its folder on disk. Paths carry no explorer
// root segment. GUI thread only.
class ProjectLoadController {
public:
    ProjectLoadController(NavigationService& navigation, ResourceService& resourceService,
                          ProjectService& projectService, ApplicationConfigController& appConfigController,
                          AssetManager& assetManager, ExplorerPresenter& explorer, UIGraphicsAccesoryBuilder& uiBuilder,
                          DeviceRegistry* units = nullptr);
    virtual ~ProjectLoadController();

    ProjectLoadController(const ProjectLoadController&) = delete;
    ProjectLoadController& operator=(const ProjectLoadController&) = delete;

    // Opens the project folder at url, shows it in the explorer, opens its tab and lists it in the settings.
    // Nothing else happens when the folder cannot be opened: a refusal is shown to the user as an error, while
    // nothing at the url is passed over in silence. A project opened read-only is opened, and the user is told so.
    void loadProjectFromUrl(const std::string& url);
    // Asks for an existing folder, then opens it.
    void loadProjectWithDialog();
    // Asks for a new project's name and the folder to make it in, creates its folder, then opens it. Something
    // already there is left alone. A name that is not one plain folder name, a missing folder to make it in, or the
    // name of an open project is refused with an error shown to the user, and nothing is made on disk.
    void createNewProjectWithDialog();
    // 1 ms later: renames the project's folder and everything that shows it; a unit that has the project loaded
    // keeps it under the new name. A refused name changes nothing and is shown to the user as an error; the
    // project's own name changes nothing either, silently.
    void renameProject(std::vector<std::string> path, std::string name);
    // 1 ms later: closes the project and its tabs and drops it from the settings; its folder stays.
    void removeProject(std::vector<std::string> path);

private:
    void doRenameProject(const std::vector<std::string>& path, const std::string& name);
    void doRemoveProject(const std::vector<std::string>& path);
    void saveConfig();
    // Logs the refusal and tells the user.
    void refuse(const std::string& title, const std::string& text);

    NavigationService& navigation;
    ResourceService& resourceService;
    ProjectService& projectService;
    ApplicationConfigController& appConfigController;
    AssetManager& assetManager;
    ExplorerPresenter& explorer;
    UIGraphicsAccesoryBuilder& uiBuilder;
    DeviceRegistry* units;
    // Last: deferred renames and removals are dropped once the controller is gone.
    LifetimeGuard lifetime;
};
