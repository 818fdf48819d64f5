#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/tabs/ChangeTelling.h"
#include "core/LifetimeGuard.h"
#include "core/ResourceCache.h"
#include "model/resources/ResourceDTO.h"
#include "project/OpenedResource.h"

class BackgroundResourceLoader;
class ControlBarController;
class DeviceService;
class DeviceTabFactory;
class DocumentOpener;
class ExplorerPresenter;
class ProjectReading;
class ProjectService;
class ProjectTabFactory;
class ResourceDTO;
class ResourceLoadingTab;
class ResourceService;
class ResourceTabFactory;
class TabBase;
class TabController;
class WelcomeTabFactory;

// A resource's file opened, and read when it is short, beside the window: the disk's part of making its tab.
struct PreparedResource {
    OpenedResource opened;
    // Whether `read` is the outcome of reading the file; a long one is left to the background loader.
    bool wasRead = false;
    std::unique_ptr<ResourceDTO> read;
};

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
    // unit. A path without a tab changes nothing. A resource's tab that is not kept is made once its file has been
    // opened and read beside the window, by the document opener (see DocumentOpener), which tells the user why it
    // does not open, or that its disk does not answer; any other path forgets the document it waits for, as the user
    // went elsewhere. Without an opener the file is read where this is called.
    void navigateToPath(std::vector<std::string> path);
    // navigateToPath for a resource path whose file was prepared beside the window (see prepareResource), whatever
    // the waiting page: the operation that prepared it shows what it made. The path's kept tab is let go first: it
    // showed the file as it was before.
    void showPrepared(std::vector<std::string> path, PreparedResource prepared);
    // navigateToPath for a resource whose shown tab is let go for a new one (its file changed): the new tab is made
    // and kept at once, and takes the shown tab's place once it shows its document (see ResourceTab::whenDrawn), so
    // that the tab area never stands empty meanwhile. Where the user has gone elsewhere by then, nothing is shown.
    // The function returned shows the new tab at once, drawn or not, on the same terms. The new tab is made from
    // `prepared`, the file as read beside the window (see prepareResource), unless one is kept for the path already.
    std::function<void()> replaceWhenDrawn(std::vector<std::string> path, PreparedResource prepared);
    // navigateToPath for a resource path ("projects", P, kind, NAME) whose file was prepared beside the window: a tab
    // kept for the path is shown as it is, otherwise the tab is made from what was prepared. It takes the place of the
    // path's waiting page; once a waiting page was shown and is out of sight, the user went elsewhere meanwhile, and
    // nothing is shown.
    void navigateToPrepared(std::vector<std::string> path, PreparedResource prepared);
    // Opens the resource's file and reads it unless it is long enough for the background loader. Touches the disk.
    static PreparedResource prepareResource(ProjectService& projectService, const std::vector<std::string>& path);
    // The same for the resource as copied out of the registry (ProjectService::resourceToOpen), or for a file being
    // made or renamed at its path, with what the service reads with: beside the window, on any thread, touching
    // nothing of the service.
    static PreparedResource prepareResource(ProjectReading& reading, OpenedResource resource);
    // Shows a resource's loading page, under its path, saying `note` while its file is waited for; the tab of
    // navigateToPrepared replaces it. False, showing nothing, without a loading page.
    bool showWaiting(std::vector<std::string> path, const std::string& note);
    // Lets the waiting page go; the tab shown before it is shown again if the waiting page was in sight.
    void dropWaiting();
    // The waiting page while it is followed (shown, and not let go nor replaced by its tab); none otherwise.
    std::weak_ptr<TabBase> waitingPage() const;
    // Whether `page` is the waiting page followed (gone or not), and whether the waiting page is the tab shown.
    bool isWaitingPage(const std::weak_ptr<TabBase>& page) const;
    bool waitingInSight() const;
    // A new tab for the path; null when the path has none.
    std::shared_ptr<TabBase> createTab(std::vector<std::string> path);
    // Shows the welcome tab and clears the explorer's selection.
    void navigateToWelcome();

    // Set once the loader exists; without one, every resource is read at once. The loader must outlive the loads
    // it runs for this service, or be destroyed first.
    void setBackgroundLoader(BackgroundResourceLoader* loader) { backgroundLoader = loader; }
    // Set once the opener exists (see navigateToPath); it must be unset or outlive this service's use of it.
    void setDocumentOpener(DocumentOpener* opener) { documents = opener; }

    ResourceCache<TabBase>& getTabCache() { return tabCache; }
    // Which changes another program made to shown files are told; kept across the tabs made anew from them.
    ChangeTelling& getChangeTelling() { return changeTelling; }
    // The path navigateToPath showed last; empty before the first.
    const std::vector<std::string>& getCurrentPath() const { return currentPath; }

private:
    // The waiting page and what it stood in for are no longer followed.
    void forgetWaiting();
    // Shows the path's kept tab, or the one `make` gives; false when there is none.
    bool navigate(std::vector<std::string> path, const std::function<std::shared_ptr<TabBase>()>& make);
    std::shared_ptr<TabBase> createProjectTab(const std::string& projectName);
    // A resource's tab from its prepared file: its own, or its loading tab while a long file is read in the background.
    std::shared_ptr<TabBase> createResourceTab(const std::vector<std::string>& path, PreparedResource prepared);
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
    DocumentOpener* documents = nullptr;
    std::vector<std::string> currentPath;
    // The page shown while a resource's file is waited for, and the tab and path it took the place of. Shown, until
    // its resource's tab or the tab before comes in its place, even once the user has gone elsewhere and let it go.
    bool waitingShown = false;
    std::weak_ptr<TabBase> waiting;
    std::weak_ptr<TabBase> beforeWaiting;
    std::vector<std::string> beforeWaitingPath;
    ChangeTelling changeTelling;
    // Last: a load that completes once the service is gone does nothing.
    LifetimeGuard lifetime;
};
