#pragma once

#include <string>
#include <vector>

#include "core/LifetimeGuard.h"

class ApplicationConfigController;
class AssetManager;
class DeviceRegistry;
class ExplorerPresenter;
class NavigationService;
class ProjectOperations;
class ProjectService;
class UIGraphicsAccesoryBuilder;

// Opens project folders in the workspace, creates, renames and closes projects, and keeps the project list of the
// settings file in step with what is open. Closing a project leaves its folder on disk. Paths carry no explorer
// root segment. GUI thread only.
//
// Each runs as one of the project's operations (see ProjectOperations), keyed by the project's name (the folder's
// own, for a project not open yet): its disk part beside the window, in the order asked, what it changes in the
// workspace, the explorer, the tabs and the settings once its disk has answered. A disk that answers at once (a look
// run inline) ends it before the call returns.
class ProjectLoadController {
public:
    ProjectLoadController(NavigationService& navigation, ProjectService& projectService, ProjectOperations& operations,
                          ApplicationConfigController& appConfigController, AssetManager& assetManager,
                          ExplorerPresenter& explorer, UIGraphicsAccesoryBuilder& uiBuilder,
                          DeviceRegistry* units = nullptr);
    virtual ~ProjectLoadController();

    ProjectLoadController(const ProjectLoadController&) = delete;
    ProjectLoadController& operator=(const ProjectLoadController&) = delete;

    // Opens the project folder at url, shows it in the explorer, opens its tab and lists it in the settings.
    // Nothing else happens when the folder cannot be opened: a refusal is shown to the user as an error, while
    // nothing at the url is passed over in silence. A project opened read-only is opened, and the user is told so.
    void loadProjectFromUrl(const std::string& url);
    // Opens a project the settings list, at start, as loadProjectFromUrl opens it, but shows no tab of it: its entry
    // keeps its place in the list, in the folder's own words, or leaves the list when the folder does not open.
    void reopenListedProject(const std::string& url);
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
    // Opens the folder; at start (`listed`), as reopenListedProject says.
    void open(const std::string& url, bool listed);
    void doRenameProject(const std::vector<std::string>& path, const std::string& name);
    void doRemoveProject(const std::vector<std::string>& path);
    // Drops every entry of the settings' project list that names the folder (told by its text: the list holds the
    // folders as opened, and no disk is looked at on the window's thread).
    void unlist(const std::string& folder);
    void saveConfig();
    // Logs the refusal and tells the user.
    void refuse(const std::string& title, const std::string& text);

    NavigationService& navigation;
    ProjectService& projectService;
    ProjectOperations& operations;
    ApplicationConfigController& appConfigController;
    AssetManager& assetManager;
    ExplorerPresenter& explorer;
    UIGraphicsAccesoryBuilder& uiBuilder;
    DeviceRegistry* units;
    // Last: deferred renames and removals, and the ends of operations, are dropped once the controller is gone.
    LifetimeGuard lifetime;
};
