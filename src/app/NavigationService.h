#pragma once

#include <memory>
#include <string>
#include <vector>

#include "core/ResourceCache.h"

class ControlBarController;
class DeviceService;
class DeviceTabFactory;
class ExplorerPresenter;
class ProjectService;
class ProjectTabFactory;
class ResourceService;
class ResourceTabFactory;
class TabBase;
class TabController;
class WelcomeTabFactory;

// Moves the studio between tabs by path. Paths with a tab:
//   "projects", P                 the project tab of P
//   "projects", P, kind           the project tab of P (a kind folder)
//   "projects", P, kind, name     the tab of that resource ("error" tab when its file cannot be read)
//   "devices", S                  the device tab of the unit with serial number S
// A tab once made is kept in the tab cache under the path it was asked for, and reused from there. While the service
// lives, the tabs the cache drops go to the tab controller, which lets them go on the event loop's next turn: a tab
// may be dropped from inside its own handler.
class NavigationService {
public:
    NavigationService(TabController& tabController, ResourceCache<TabBase>& tabCache, ResourceService& resourceService,
                      ProjectService& projectService, DeviceService& deviceService,
                      ControlBarController& controlBarController, ExplorerPresenter& explorer,
                      ProjectTabFactory& projectTabFactory, DeviceTabFactory& deviceTabFactory,
                      WelcomeTabFactory& welcomeTabFactory, ResourceTabFactory& resourceTabFactory);
    ~NavigationService();

    NavigationService(const NavigationService&) = delete;
    NavigationService& operator=(const NavigationService&) = delete;

    // Shows the tab of the path, selects the path in the explorer and, for a unit, makes it the control bar's
    // unit. A path without a tab changes nothing.
    void navigateToPath(std::vector<std::string> path);
    // A new tab for the path; null when the path has none.
    std::shared_ptr<TabBase> createTab(std::vector<std::string> path);
    // Shows the welcome tab and clears the explorer's selection.
    void navigateToWelcome();

    ResourceCache<TabBase>& getTabCache() { return tabCache; }
    // The path navigateToPath showed last; empty before the first.
    const std::vector<std::string>& getCurrentPath() const { return currentPath; }

private:
    std::shared_ptr<TabBase> createProjectTab(const std::string& projectName);
    std::shared_ptr<TabBase> createResourceTab(const std::vector<std::string>& path);
    std::shared_ptr<TabBase> createDeviceTab(const std::string& serial);

    TabController& tabController;
    ResourceCache<TabBase>& tabCache;
    ResourceService& resourceService;
    ProjectService& projectService;
    DeviceService& deviceService;
    ControlBarController& controlBarController;
    ExplorerPresenter& explorer;
    ProjectTabFactory& projectTabFactory;
    DeviceTabFactory& deviceTabFactory;
    WelcomeTabFactory& welcomeTabFactory;
    ResourceTabFactory& resourceTabFactory;
    std::vector<std::string> currentPath;
};
