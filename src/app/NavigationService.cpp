/*
 * Turns a path of the explorer tree into the tab shown for it. A request is looked up in the tab
 * cache, a missing tab is made from the project, resource or device named by the path, and the
 * result goes to the tab controller, the tree selection and the current path together. Long
 * resource files get a loading tab first, which is exchanged for the real one when a worker has
 * read them. A separate waiting page can stand in before the file is even opened; it remembers the
 * tab it covered, so that giving up leads back there.
 */
#include "app/NavigationService.h"

#include <utility>

#include "app/ControlBarController.h"
#include "app/DocumentOpener.h"
#include "app/loading/BackgroundResourceLoader.h"
#include "app/tabs/ResourceLoadingTab.h"
#include "app/tabs/TabController.h"
#include "core/LoadProgress.h"
#include "core/Logger.h"
#include "device/DeviceDTO.h"
#include "device/DeviceService.h"
#include "model/resources/ResourceDTO.h"
#include "model/resources/ResourceKinds.h"
#include "project/ProjectReading.h"
#include "project/ProjectService.h"
#include "ui/ExplorerPresenter.h"
#include "ui/tabs/ResourceTab.h"
#include "ui/tabs/TabFactories.h"

namespace {

const char* const PROJECTS = "projects";
const char* const DEVICES = "devices";

} // namespace

NavigationService::NavigationService(TabController& tabController, ResourceCache<TabBase>& tabCache,
                                     ResourceService& resourceService, ProjectService& projectService,
                                     DeviceService& deviceService, ControlBarController& controlBarController,
                                     ExplorerPresenter& explorer, ProjectTabFactory& projectTabFactory,
                                     DeviceTabFactory& deviceTabFactory, WelcomeTabFactory& welcomeTabFactory,
                                     ResourceTabFactory& resourceTabFactory)
    : tabController(tabController), tabCache(tabCache), resourceService(resourceService),
      projectService(projectService), deviceService(deviceService), controlBarController(controlBarController),
      explorer(explorer), projectTabFactory(projectTabFactory), deviceTabFactory(deviceTabFactory),
      welcomeTabFactory(welcomeTabFactory), resourceTabFactory(resourceTabFactory) {
    // Tabs the cache lets go are handed to the tab controller for a later release instead of being
    // destroyed inside the cache call that dropped them.
    tabCache.setReleaser(
        [&tabController](std::shared_ptr<TabBase> tab) { tabController.releaseLater(std::move(tab)); });
}

// The cache is only referenced here and can live on: without this reset it would keep a releaser
// that refers to the tab controller.
NavigationService::~NavigationService() {
    tabCache.setReleaser(nullptr);
}

// Only an existing resource without a cached tab goes to the document opener, which returns here
// before anything is shown. Everything else, a cached resource included, is navigated to at once.
void NavigationService::navigateToPath(std::vector<std::string> path) {
    if (documents != nullptr) {
        // A path the registry does not know has no file to read: it changes nothing, as below.
        if (path.size() == 4 && path[0] == PROJECTS && tabCache.get(path) == nullptr &&
            projectService.resourceExists(path)) {
            documents->open(std::move(path));
            return;
        }
        // Gone elsewhere: the document waited for does not open once its look answers.
        documents->forget();
    }
    // Capturing the path by reference is sound because navigate calls the maker before it returns
    // and works on its own copy of the path.
    navigate(path, [this, &path] { return createTab(path); });
}

// The cached tab has to go first: on a cache hit navigate would show the old tab and never use the
// prepared resource.
void NavigationService::showPrepared(std::vector<std::string> path, PreparedResource prepared) {
    tabCache.removeByPrefix(path);
    navigate(path, [&] { return createResourceTab(path, std::move(prepared)); });
}

// Gets a resource's tab ready out of sight and shows it once it has drawn. The returned function
// does the same showing on demand, for a caller that will not wait for the drawing. A tab already
// cached for the path is used as it is, and the prepared resource is then dropped.
std::function<void()> NavigationService::replaceWhenDrawn(std::vector<std::string> path, PreparedResource prepared) {
    std::shared_ptr<TabBase> made = tabCache.get(path);
    if (!made && path.size() == 4 && path[0] == PROJECTS) {
        made = createResourceTab(path, std::move(prepared));
    }
    // The cast also yields null when no tab was made. Without a page that can report its drawing,
    // the path is navigated to immediately and the caller gets a function that does nothing.
    auto* drawing = dynamic_cast<ResourceTab*>(made.get());
    if (drawing == nullptr) {
        navigateToPath(std::move(path));
        return [] {};
    }
    // The cache holds the tab while it is hidden; the callback has only a weak reference, since it
    // is handed to that very tab and must not keep it alive.
    tabCache.put(path, made);
    // Shown in place of the tab shown now, unless it was let go or the user went elsewhere meanwhile: then it waits in
    // the cache for their return.
    std::function<void()> show = [this, alive = lifetime.watch(), path, made = std::weak_ptr<TabBase>(made),
                                  shownBefore = std::weak_ptr<TabBase>(tabController.getCurrentTab())] {
        const std::shared_ptr<TabBase> tab = made.lock();
        // The lifetime is tested first, as the tests after it reach through this service. A
        // shownBefore that has expired gives null, which matches only if no tab is current.
        if (alive.expired() || !tab || tabCache.get(path) != tab ||
            tabController.getCurrentTab() != shownBefore.lock()) {
            return;
        }
        navigateToPath(path);
    };
    drawing->whenDrawn(show);
    return show;
}

// Ends a wait with the opened resource. If a waiting page was put up but is no longer the current
// tab, the user has moved on and the resource is dropped; if none was put up, the tab is simply
// shown.
void NavigationService::navigateToPrepared(std::vector<std::string> path, PreparedResource prepared) {
    const std::shared_ptr<TabBase> page = waiting.lock();
    if (waitingShown && (page == nullptr || tabController.getCurrentTab() != page)) {
        forgetWaiting(); // left behind
        return;
    }
    if (!navigate(path, [&] { return createResourceTab(path, std::move(prepared)); })) {
        dropWaiting(); // no tab to put in its place
        return;
    }
    forgetWaiting();
}

PreparedResource NavigationService::prepareResource(ProjectService& projectService,
                                                    const std::vector<std::string>& path) {
    return prepareResource(*projectService.reading(), projectService.resourceToOpen(path));
}

// Opens the file and reads it straight away unless it is large. It touches no tab, cache or tree.
// wasRead is set even when the load gives nothing, so that createResourceTab does not read the
// file a second time.
PreparedResource NavigationService::prepareResource(ProjectReading& reading, OpenedResource resource) {
    PreparedResource prepared;
    prepared.opened = ProjectReading::open(std::move(resource));
    if (!BackgroundResourceLoader::isLarge(prepared.opened)) {
        prepared.read = reading.load(prepared.opened);
        prepared.wasRead = true;
    }
    return prepared;
}

// Puts up a page for a document still being opened. Returns false, with the shown tab and the
// waiting state unchanged, if the factory has no page to give.
bool NavigationService::showWaiting(std::vector<std::string> path, const std::string& note) {
    const std::shared_ptr<TabBase> earlier = waiting.lock();
    if (earlier != nullptr && tabController.getCurrentTab() == earlier && currentPath == path) {
        return true; // in sight already
    }
    std::shared_ptr<LoadProgress> progress = BackgroundResourceLoader::progressFor(path);
    progress->setNote(note);
    std::unique_ptr<ResourceTab> page = resourceTabFactory.createLoadingTab(path, progress);
    if (!page) {
        return false;
    }
    // Kept out of the tab cache: a tab kept for the path stays as it is.
    auto tab = std::make_shared<ResourceLoadingTab>(path, std::move(progress), std::move(page));
    // Going from one waiting page to another keeps the tab from before the first. With tab A
    // shown, a wait for X and then one for Y, dropWaiting returns to A, not to the page of X.
    if (earlier == nullptr || tabController.getCurrentTab() != earlier) {
        beforeWaiting = tabController.getCurrentTab();
        beforeWaitingPath = currentPath;
    }
    waiting = tab;
    waitingShown = true;
    currentPath = path;
    tabController.setTab(tab);
    explorer.setSelectedItem(std::move(path));
    return true;
}

// Takes the waiting page away and brings back what it covered. Both pointers are locked before
// forgetWaiting clears them. If the user has already left the page, the current tab stays.
void NavigationService::dropWaiting() {
    std::shared_ptr<TabBase> before = beforeWaiting.lock();
    const std::shared_ptr<TabBase> page = waiting.lock();
    forgetWaiting();
    if (page == nullptr || tabController.getCurrentTab() != page) {
        return;
    }
    // If the covered tab has gone in the meantime, the path is emptied and the welcome tab is
    // shown instead.
    currentPath = before ? beforeWaitingPath : std::vector<std::string>();
    if (!before) {
        navigateToWelcome();
        return;
    }
    tabController.setTab(std::move(before));
    if (currentPath.empty()) {
        explorer.unselectItems();
    } else {
        explorer.setSelectedItem(currentPath);
    }
}

std::weak_ptr<TabBase> NavigationService::waitingPage() const {
    return waitingShown ? waiting : std::weak_ptr<TabBase>();
}

// Comparing owners both ways works on expired pointers, where lock would give null for both. The
// waitingShown test is needed too: two empty weak pointers have equal owners, so an empty page
// would otherwise match when nothing is waited for.
bool NavigationService::isWaitingPage(const std::weak_ptr<TabBase>& page) const {
    // Told by its owner, also once another tab has taken its place and it has gone.
    return waitingShown && !page.owner_before(waiting) && !waiting.owner_before(page);
}

bool NavigationService::waitingInSight() const {
    const std::shared_ptr<TabBase> page = waitingPage().lock();
    return page != nullptr && tabController.getCurrentTab() == page;
}

// Clears the record only; a page still in sight stays there until another tab is set.
void NavigationService::forgetWaiting() {
    waiting.reset();
    beforeWaiting.reset();
    waitingShown = false;
}

// The common way to show a path. The maker runs only on a cache miss, and if it gives no tab the
// result is false, with the current path, tab and selection left as they were.
bool NavigationService::navigate(std::vector<std::string> path, const std::function<std::shared_ptr<TabBase>()>& make) {
    std::string target;
    for (const std::string& segment : path) {
        target += segment + "/";
    }
    // The path is one entry of its own, never a prefix per segment inside one line.
    ostrel::log << ostrel::INFO << "Nav request to:" << std::endl;
    ostrel::log << ostrel::INFO << target << std::endl;

    // A kind folder shares its project's tab.
    std::vector<std::string> keyPath = path;
    // Only the lookup key is shortened: {"projects", "a", "b"} is looked up as {"projects", "a"},
    // while the tree still selects the full path.
    if (path.size() == 3 && path[0] == PROJECTS) {
        keyPath.resize(2);
    }
    std::shared_ptr<TabBase> tab = tabCache.get(keyPath);
    if (tab) {
        ostrel::log << ostrel::INFO << "Tab cache hit!" << std::endl;
    } else {
        ostrel::log << ostrel::INFO << "Tab cache miss!" << std::endl;
        tab = make();
    }
    if (!tab) {
        return false;
    }
    tabCache.put(path, tab);
    currentPath = path;
    tabController.setTab(std::move(tab));
    explorer.setSelectedItem(path);
    if (path[0] == DEVICES) {
        // Reading the second segment relies on createTab giving no tab for a device path shorter
        // than two segments.
        controlBarController.setCurrentDevice(path[1]);
    }
    return true;
}

// Chooses the tab by first segment and length; a null result means the path has no tab. For a
// resource the file is opened here, and read too if it is not large, on the calling thread.
std::shared_ptr<TabBase> NavigationService::createTab(std::vector<std::string> path) {
    if (path.empty()) {
        return nullptr;
    }
    if (path[0] == PROJECTS) {
        if (path.size() == 2 || path.size() == 3) {
            return createProjectTab(path[1]);
        }
        if (path.size() == 4) {
            return createResourceTab(path, prepareResource(projectService, path));
        }
        return nullptr;
    }
    if (path[0] == DEVICES && path.size() >= 2) {
        return createDeviceTab(path[1]);
    }
    return nullptr;
}

void NavigationService::navigateToWelcome() {
    tabController.setTab(welcomeTabFactory.getWelcomeTab());
    explorer.unselectItems();
}

std::shared_ptr<TabBase> NavigationService::createProjectTab(const std::string& projectName) {
    const ProjectDTO project = projectService.getProject(projectName);
    // A project that comes back without path segments gets no tab, so navigate fails and the
    // present tab stays.
    if (project.path.segments.empty()) {
        return nullptr;
    }
    ostrel::log << ostrel::INFO << "Creating project tab" << std::endl;
    return projectTabFactory.createProjectTab(project);
}

std::shared_ptr<TabBase> NavigationService::createResourceTab(const std::vector<std::string>& path,
                                                              PreparedResource prepared) {
    // The file is opened once: its size says where it is read, and a log's reader reads that very open file. A long
    // file is read on a worker, so that the GUI thread does not stall; a short one was read with its opening.
    if (prepared.wasRead) {
        return tabForResource(path, std::move(prepared.read));
    }
    // The worker is used only when a loader is set and the kind has a row. The loading tab is
    // given a copy of the opened resource, because the read below still needs it if no loading
    // page could be made.
    if (backgroundLoader != nullptr && resource_kind::find(path[2]) != nullptr) {
        if (std::shared_ptr<TabBase> loading = createLoadingTab(prepared.opened)) {
            return loading;
        }
    }
    return tabForResource(path, projectService.loadResource(prepared.opened));
}

// A null resource gives no tab. One without content gives the error tab, which carries the path if
// the load failed.
std::shared_ptr<TabBase> NavigationService::tabForResource(const std::vector<std::string>& path,
                                                           std::unique_ptr<ResourceDTO> resource) {
    if (!resource) {
        return nullptr;
    }
    // Refers into the path, not the resource, so it stays valid after the resource is moved into
    // the factory.
    const std::string& kind = path[2];
    if (!resource->resource) {
        if (resource->failed) {
            resource->failedPath = path;
        }
        return resourceTabFactory.createResourceTab(std::move(resource), "error");
    }
    std::shared_ptr<TabBase> tab = resourceTabFactory.createResourceTab(std::move(resource), kind);
    const resource_kind::Row* row = resource_kind::find(kind);
    if (row == nullptr) {
        return nullptr;
    }
    ostrel::log << ostrel::INFO << "Creating " << row->word << " tab" << std::endl;
    return tab;
}

std::shared_ptr<TabBase> NavigationService::createLoadingTab(OpenedResource resource) {
    // Copied before the resource is moved into the loader. The page, the tab and the loader then
    // share one progress object.
    const std::vector<std::string> path = resource.segments;
    std::shared_ptr<LoadProgress> progress = BackgroundResourceLoader::progressFor(path);
    std::unique_ptr<ResourceTab> page = resourceTabFactory.createLoadingTab(path, progress);
    if (!page) {
        return nullptr;
    }
    auto tab = std::make_shared<ResourceLoadingTab>(path, progress, std::move(page));
    // The completion holds the tab only weakly: letting the tab go is what cancels the load.
    backgroundLoader->start(std::move(resource), std::move(progress),
                            [this, alive = lifetime.watch(),
                             loading = std::weak_ptr<ResourceLoadingTab>(tab)](std::unique_ptr<ResourceDTO> resource) {
                                if (alive.expired()) {
                                    return;
                                }
                                if (std::shared_ptr<ResourceLoadingTab> held = loading.lock()) {
                                    finishLoading(held, std::move(resource));
                                }
                            });
    ostrel::log << ostrel::INFO << "Loading " << ResourceCache<TabBase>::pathToHash(path) << " in the background"
                << std::endl;
    return tab;
}

// Exchanges the loading tab for the final one, separately in the cache and in the window: a tab
// can be cached while the user looks at another, and then only the cache entry changes and nobody
// is pulled back to it.
void NavigationService::finishLoading(const std::shared_ptr<ResourceLoadingTab>& loading,
                                      std::unique_ptr<ResourceDTO> resource) {
    const std::vector<std::string> path = loading->getPath();
    const bool cached = tabCache.get(path) == loading;
    const bool shown = tabController.getCurrentTab() == loading;
    if (!cached && !shown) {
        return; // closed meanwhile, though not yet let go
    }
    if (!resource || !resource->resource) {
        // The user may be looking elsewhere by now: the error tab alone could go unseen.
        if (backgroundLoader != nullptr) {
            backgroundLoader->reportFailure(path, resource.get());
        }
        if (!resource) {
            // The loading tab cannot stay: as for a file that does not parse, the error tab takes its place.
            resource = std::make_unique<ResourceDTO>();
        }
    }
    std::shared_ptr<TabBase> tab = tabForResource(path, std::move(resource));
    // With no tab to take over, the loading tab is at least removed from the cache, so that the
    // next visit to the path loads again.
    if (!tab) {
        if (cached) {
            tabCache.removeByPrefix(path);
        }
        return;
    }
    if (cached) {
        tabCache.put(path, tab);
    }
    if (shown) {
        tabController.setTab(std::move(tab));
    }
}

std::shared_ptr<TabBase> NavigationService::createDeviceTab(const std::string& serial) {
    DeviceDTO device = deviceService.getDevice(serial);
    // An empty serial number marks a unit that was not found.
    if (device.serialNumber.empty()) {
        return nullptr;
    }
    ostrel::log << ostrel::INFO << "Creating device tab" << std::endl;
    return deviceTabFactory.createDeviceTab(device);
}
