#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "app/BesideWindow.h"
#include "core/LifetimeGuard.h"
#include "core/Observer.h"
#include "project/FolderFollower.h"
#include "project/ResourceListChange.h"

class ApplicationConfigController;
class AssetManager;
class DeviceService;
class ExplorerPresenter;
class NavigationService;
class ProjectLoadController;
class ProjectService;
class ResourceLoadController;
class UIGraphicsAccesoryBuilder;

// The logic behind the explorer tree: a selected row opens its tab, a right-clicked row gets its context menu, and
// every 300 ms each unit's state is pushed to its row. The presenter reports rows by their path from the root ("root"
// first); everything below works on the path without it.
//
// The tree follows the project folders: every second the open projects' folders are looked at beside the window (see
// FolderFollower and BesideWindow), and a file another program added gets its row, one it removed loses its row and
// its kept tab. A disk that stalls holds the next look back, never the window.
class ExplorerController : public Observer<ResourceListChange> {
public:
    static constexpr int devicePeriodMs = 300;
    static constexpr int folderPeriodMs = 1000;

    ExplorerController(AssetManager& assetManager, ExplorerPresenter& explorer, NavigationService& navigation,
                       ProjectService& projectService, DeviceService& deviceService,
                       ResourceLoadController& resourceLoadController, ProjectLoadController& projectLoadController,
                       ApplicationConfigController& appConfigController, UIGraphicsAccesoryBuilder& uiBuilder);
    // A push still pending, a name still being typed or a click of the tree finds the controller gone. The
    // presenter must still exist here: its callbacks are replaced by ones that do nothing.
    virtual ~ExplorerController();

    ExplorerController(const ExplorerController&) = delete;
    ExplorerController& operator=(const ExplorerController&) = delete;

    // Pushes every registered unit's state to the tree, then runs again 300 ms later. A unit without a controller
    // is pushed the idle state (0) with its serial number.
    virtual void periodicTask();
    // Has every open project's folders looked at beside the window (unless the last look is still under way), then
    // again a second later; what the look found is taken in on the window's thread.
    void followFolders();
    // A row for a resource another program added; none, and no kept tab, for one it removed.
    void onUpdate(const ResourceListChange& change) override;

    // A row below a project opens its tab; a resource's tab opens once its disk has been looked at beside the window
    // (see NavigationService::navigateToPath and DocumentOpener), and one whose project's folder or own file has gone
    // tells the user why it does not open instead.
    void select(std::vector<std::string> path);
    void rightClick(std::vector<std::string> path);

    void rightClickBackground();
    void rightClickProject(std::vector<std::string> path);
    void rightClickDevice(std::vector<std::string> path);
    // A resource's menu; a kind that is not copied has no Duplicate.
    void resourceMenu(std::vector<std::string> path, bool duplicable);

    // Gives the unit the name unless the name cannot be one (as a project or resource name could not), another unit
    // has it already, or the unit is gone; a refusal is shown to the user, naming the name the unit keeps. The
    // unit's own name changes nothing and says nothing. The unit's row shows the new name, or its old one again.
    void renameDevice(const std::string& serial, const std::string& name);

private:
    // A kind folder's menu, which makes a new resource of the kind.
    void folderMenu(std::vector<std::string> path, const std::string& label, const std::string& kind);
    void renameResourceEntry(const std::vector<std::string>& path);
    // Starts the row's name editor; the typed text reaches the action only while this controller lives.
    void startGuardedEntry(const std::vector<std::string>& path, std::function<void(const std::string&)> action);

    AssetManager& assetManager;
    ExplorerPresenter& explorer;
    NavigationService& navigation;
    ProjectService& projectService;
    DeviceService& deviceService;
    ResourceLoadController& resourceLoadController;
    ProjectLoadController& projectLoadController;
    ApplicationConfigController& appConfigController;
    UIGraphicsAccesoryBuilder& uiBuilder;
    // Each project's folders looked at on its own disk's thread: one that stalls holds no other project's round.
    using FolderLooks = BesideWindow<std::vector<FolderFollower::Found>>;
    std::map<std::string, std::unique_ptr<FolderLooks>> folderLooks;
    // Last: a pending push finds the controller gone.
    LifetimeGuard lifetime;
};
