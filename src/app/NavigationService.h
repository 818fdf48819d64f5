#pragma once

#include <memory>
#include <string>
#include <vector>

#include "core/LifetimeGuard.h"
#include "core/ResourceCache.h"
#include "project/OpenedResource.h"

class BackgroundResourceLoader;
class ControlBarController;
class DeviceService;
class DeviceTabFactory;
class ExplorerPresenter;
class ProjectService;
class ProjectTabFactory;
class ResourceDTO;
class ResourceLoadingTab;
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
//
// With a background loader, a resource whose file is too long to read at once gets a loading tab (which owns the
// load) in place of its own tab; once the document has arrived on the GUI thread, the resource's tab replaces the
// loading tab wherever it still stands (the tab cache, the tab area). A loading tab that stands nowhere any more
// was closed: its result is dropped.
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

    // Set once the loader exists; without one, every resource is read at once. The loader must outlive the loads
    // it runs for this service, or be destroyed first.
    void setBackgroundLoader(BackgroundResourceLoader* loader) { backgroundLoader = loader; }

    ResourceCache<TabBase>& getTabCache() { return tabCache; }
    // The path navigateToPath showed last; empty before the first.
    const std::vector<std::string>& getCurrentPath() const { return currentPath; }

private:
    std::shared_ptr<TabBase> createProjectTab(const std::string& projectName);
    std::shared_ptr<TabBase> createResourceTab(const std::vector<std::string>& path);
    // The tab of a loaded resource, by the outcome of its load: none without a handle, the "error" tab without a
    // document, otherwise the tab of its kind.
    std::shared_ptr<TabBase> tabForResource(const std::vector<std::string>& path,
                                            std::unique_ptr<ResourceDTO> resource);
    // Starts reading the resource in the background and gives its loading tab; null when the factory has no loading
    // page.
    std::shared_ptr<TabBase> createLoadingTab(OpenedResource resource);
    // Puts the loaded resource's tab where the loading tab stands.
    void finishLoading(const std::shared_ptr<ResourceLoadingTab>& loading, std::unique_ptr<ResourceDTO> resource);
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
    BackgroundResourceLoader* backgroundLoader = nullptr;
    std::vector<std::string> currentPath;
    // Last: a load that completes once the service is gone does nothing.
    LifetimeGuard lifetime;
};
