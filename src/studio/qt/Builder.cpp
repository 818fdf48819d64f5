#include "studio/qt/Builder.h"

#include <utility>

#include "app/ControlBarController.h"
#include "app/DefaultDeviceScreenControllerFactory.h"
#include "app/DocumentOpener.h"
#include "app/ExplorerController.h"
#include "app/MenuBarController.h"
#include "app/NavigationService.h"
#include "app/StartUpController.h"
#include "app/loading/BackgroundResourceLoader.h"
#include "app/loading/BackgroundResourceService.h"
#include "app/loading/ProjectLoadController.h"
#include "app/loading/ProjectOperations.h"
#include "app/loading/ResourceLoadController.h"
#include "app/saving/DocumentSaves.h"
#include "app/saving/UnwrittenEditsAtQuit.h"
#include "app/tabs/DeviceTabController.h"
#include "app/tabs/ProjectTabController.h"
#include "app/tabs/ResourceTabController.h"
#include "app/tabs/TabController.h"
#include "app/tabs/WelcomeTabController.h"
#include "core/Logger.h"
#include "device/Device.h"
#include "device/DeviceConfigService.h"
#include "device/DeviceDTO.h"
#include "device/DeviceRegistry.h"
#include "device/DeviceService.h"
#include "device/discovery/DeviceDiscoveryController.h"
#include "device/discovery/DeviceLoadController.h"
#include "model/resources/ProjectDTO.h"
#include "model/resources/ResourceDTO.h"
#include "platform/Ft60xDriver.h"
#include "project/ApplicationConfigController.h"
#include "project/ProjectReading.h"
#include "project/ProjectService.h"
#include "project/ResourceService.h"
#include "project/Workspace.h"
#include "ui/UIController.h"
#include "ui/UIGraphicsBuilderBase.h"

namespace {

// Seconds between two looks at the bus's published list.
constexpr double kDiscoveryPeriodSeconds = 1.0;

} // namespace

Builder::Builder(std::unique_ptr<UIGraphicsBuilderBase> uiBuilder) : Builder(std::move(uiBuilder), Options{}) {}

Builder::Builder(std::unique_ptr<UIGraphicsBuilderBase> ui, Options options) {
    projectReading = std::make_shared<ProjectReading>();
    resourceService = &projectReading->resources();

    uiBuilder = std::move(ui);
    uiBuilder->setCircuitItemFactory(&projectReading->circuitItems());
    uiBuilder->setMonitorItemFactory(&projectReading->monitorItems());
    AssetManager& assets = *uiBuilder->getAssetManager();
    ExplorerPresenter& explorer = *uiBuilder->getExplorerPresenter();

    ostrel::log << ostrel::DEBUG << "Builder setup started." << std::endl;

    workspace = std::make_unique<Workspace>();
    deviceRegistry = std::make_unique<DeviceRegistry>();
    projectService = std::make_unique<ProjectService>(*workspace, projectReading);
    documentSaves = std::make_unique<DocumentSaves>(*projectService, assets);
    deviceService = std::make_unique<DeviceService>(*deviceRegistry, *projectService);
    // A project removed from the studio is taken off the units that have it loaded, and the user is told.
    deviceService->followWorkspace(*workspace, *uiBuilder);
    deviceConfigService = std::make_unique<DeviceConfigService>(*deviceService, *projectService);
    deviceConfigService->setMessageBuilder(uiBuilder.get());
    screenControllerFactory =
        std::make_unique<DefaultDeviceScreenControllerFactory>(*deviceService, *deviceConfigService, *projectService);

    backgroundResourceService = std::make_unique<BackgroundResourceService>(assets, *deviceService);
    backgroundResourceService->periodicTask();

    tabCache = std::make_unique<ResourceCache<TabBase>>();
    tabController = std::make_unique<TabController>(*uiBuilder->getTabLayout(), assets);

    controlBarController = std::make_unique<ControlBarController>(assets, *deviceConfigService, *deviceService,
                                                                  *backgroundResourceService);
    controlBarController->setMessageBuilder(uiBuilder.get());
    controlBarController->periodicTask();

    navigationService = std::make_unique<NavigationService>(*tabController, *tabCache, *resourceService,
                                                            *projectService, *deviceService, *controlBarController,
                                                            explorer, *this, *this, *this, *this);
    // Long resource files are read on a worker behind a page that shows how far the read has got.
    backgroundResourceLoader = std::make_unique<BackgroundResourceLoader>(assets, *projectService, *uiBuilder);
    navigationService->setBackgroundLoader(backgroundResourceLoader.get());

    // Resources opened by path have their files read beside the window.
    documentOpener = std::make_unique<DocumentOpener>(assets, *navigationService, *projectService, *uiBuilder);
    navigationService->setDocumentOpener(documentOpener.get());
    projectOperations = std::make_unique<ProjectOperations>(assets, *navigationService, *projectService, *uiBuilder);

    resourceLoadController = std::make_unique<ResourceLoadController>(assets, *navigationService, explorer,
                                                                      *projectService, *projectOperations, *uiBuilder);

    if (options.configPath.empty()) {
        // Reads the per-user file, after moving a file left beside the program by an older studio there.
        applicationConfigController = std::make_unique<ApplicationConfigController>(*resourceService);
    } else {
        applicationConfigController =
            std::make_unique<ApplicationConfigController>(*resourceService, options.configPath, "");
    }

    projectLoadController = std::make_unique<ProjectLoadController>(*navigationService, *projectService,
                                                                    *projectOperations, *applicationConfigController,
                                                                    assets, explorer, *uiBuilder, deviceRegistry.get());

    menuBarController =
        std::make_unique<MenuBarController>(*uiBuilder->getMenuBar(), *applicationConfigController, *uiBuilder);

    welcomeTabController = std::make_unique<WelcomeTabController>(*projectLoadController);
    welcomeTab = uiBuilder->createWelcomeTab(std::move(welcomeTabController));

    startUpController = std::make_unique<StartUpController>(*navigationService, *projectLoadController,
                                                            *applicationConfigController, *uiBuilder);

    ostrel::platform::Ft60xDriver& driver =
        options.driver != nullptr ? *options.driver : ostrel::platform::defaultFt60xDriver();
    // Starts the bus polling thread.
    deviceLoadController = std::make_unique<DeviceLoadController>(
        *deviceService, explorer, *navigationService, *applicationConfigController, driver, options.pollPeriodMs);

    explorerController = std::make_unique<ExplorerController>(
        assets, explorer, *navigationService, *projectService, *deviceService, *resourceLoadController,
        *projectLoadController, *applicationConfigController, *uiBuilder);
    explorerController->periodicTask();

    deviceDiscoveryController = std::make_unique<DeviceDiscoveryController>(
        kDiscoveryPeriodSeconds, deviceLoadController->getPlugManager(), assets, *deviceLoadController);

    uiBuilder->getControlBar()->setController(controlBarController.get());
    // A close of the window while edits wait for their disk names them and asks what to do.
    UIController& window = *uiBuilder->getController();
    unwrittenAtQuit = std::make_unique<UnwrittenEditsAtQuit>(*documentSaves, assets, *uiBuilder,
                                                             [&window] { window.closeUnguarded(); });
    window.guardClose([quit = unwrittenAtQuit.get()] { return quit->closeAsked(); });
    backgroundResourceService->setResourceLoadController(resourceLoadController.get());

    ostrel::log << ostrel::DEBUG << "Builder setup done." << std::endl;
}

Builder::~Builder() {
    ostrel::log << ostrel::DEBUG << "Destroying the builder" << std::endl;
    // The close of the window no longer asks what is let go here.
    if (uiBuilder && uiBuilder->getController() != nullptr) {
        uiBuilder->getController()->guardClose({});
    }

    // The tabs first: their controllers and screens refer to the services, the projects and the units. The cache
    // lets its tabs go at once from here on, and the tab controller lets go of the shown tab and the parked ones.
    if (tabCache) {
        tabCache->setReleaser(nullptr);
        tabCache->removeByKeyPrefix("/");
    }
    welcomeTab.reset();
    if (tabController) {
        tabController->releaseAll();
    }

    // The background reads: their workers read through the project service.
    if (navigationService) {
        navigationService->setBackgroundLoader(nullptr);
        navigationService->setDocumentOpener(nullptr);
    }
    backgroundResourceLoader.reset();

    // The units: no more discovery, the bus polling stopped and joined, then every unit with its threads, while the
    // services that a unit's write thread uses (the project loading) still stand.
    // The units' transports share the load controller's driver mutex, so the load controller goes after them.
    deviceDiscoveryController.reset();
    if (deviceLoadController) {
        deviceLoadController->getPlugManager().stop();
    }
    if (deviceRegistry) {
        deviceRegistry->devices.clear();
    }
    deviceLoadController.reset();

    // The rest in the reverse order of declaration.
}

std::shared_ptr<WelcomeTab> Builder::getWelcomeTab() {
    return welcomeTab;
}

std::unique_ptr<ProjectTab> Builder::createProjectTab(const ProjectDTO& project) {
    auto controller =
        std::make_unique<ProjectTabController>(project, *projectService, *resourceService, *applicationConfigController,
                                               *uiBuilder->getAssetManager(), *uiBuilder, *documentSaves);
    return uiBuilder->createProjectTab(project, std::move(controller));
}

std::unique_ptr<DeviceTab> Builder::createDeviceTab(const DeviceDTO& device) {
    auto controller = std::make_unique<DeviceTabController>(device, *deviceService, *resourceService,
                                                            *uiBuilder->getAssetManager(), *screenControllerFactory);
    DeviceTabController* refreshed = controller.get();
    std::unique_ptr<DeviceTab> tab = uiBuilder->createDeviceTab(device, std::move(controller));
    // Started once the tab owns the controller and its screens stand: the first refresh reaches them.
    if (tab) {
        refreshed->periodicTask();
    }
    return tab;
}

std::unique_ptr<ResourceTab> Builder::createResourceTab(std::unique_ptr<ResourceDTO> resource, std::string kind) {
    auto controller =
        std::make_unique<ResourceTabController>(*projectService, *navigationService, *uiBuilder, *documentSaves);
    if (resource) {
        controller->followFile(resource->segments, resource->readFrom, *uiBuilder->getAssetManager(),
                               resource->resource);
    }
    return uiBuilder->createResourceTab(std::move(controller), std::move(resource), std::move(kind));
}

std::unique_ptr<ResourceTab> Builder::createLoadingTab(const std::vector<std::string>& path,
                                                       std::shared_ptr<const LoadProgress> progress) {
    return uiBuilder->createLoadingTab(path, std::move(progress));
}

UIController* Builder::getUIController() {
    return uiBuilder->getController();
}
