#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/ResourceCache.h"
#include "ui/tabs/TabFactories.h"

class ApplicationConfigController;
class BackgroundResourceLoader;
class BackgroundResourceService;
class ControlBarController;
class DefaultDeviceScreenControllerFactory;
class DeviceConfigService;
class DeviceDiscoveryController;
class DeviceLoadController;
class DeviceRegistry;
class DeviceService;
class DocumentOpener;
class DocumentSaves;
class ExplorerController;
class MenuBarController;
class NavigationService;
class ProjectLoadController;
class ProjectOperations;
class ProjectReading;
class ProjectService;
class ResourceLoadController;
class ResourceService;
class StartUpController;
class TabBase;
class TabController;
class UnwrittenEditsAtQuit;
class UIController;
class UIGraphicsBuilderBase;
class WelcomeTabController;
class Workspace;

namespace ostrel::platform {
class Ft60xDriver;
}

// The composition root: builds every service and controller of the studio over the user-interface builder, wires
// them to each other, starts the periodic tasks and the bus polling, and owns all of it until the end of the run.
// It is also the maker of the four kinds of tab the navigation service shows.
//
// Everything here runs on the GUI thread. At destruction the tabs go first (they refer to the services and units),
// then the units with their threads, after the bus polling has stopped, then the services, the user-interface
// builder last but what the projects' files are read with (the item catalogues among it), which a job beside the
// window may hold on (see ProjectReading).
class Builder : public WelcomeTabFactory, public ProjectTabFactory, public DeviceTabFactory, public ResourceTabFactory {
public:
    // What a test changes of the machine's side; the defaults are those of a real run.
    struct Options {
        // The bus driver; null for the machine's (the simulated bus of OSTREL_SIMULATED_UNITS).
        ostrel::platform::Ft60xDriver* driver = nullptr;
        // Time between two listings of the bus.
        std::int32_t pollPeriodMs = 5000;
        // The settings file; empty for "app_cfg.yml" in the per-user configuration folder.
        std::string configPath;
    };

    explicit Builder(std::unique_ptr<UIGraphicsBuilderBase> uiBuilder);
    Builder(std::unique_ptr<UIGraphicsBuilderBase> uiBuilder, Options options);
    ~Builder() override;

    Builder(const Builder&) = delete;
    Builder& operator=(const Builder&) = delete;

    std::shared_ptr<WelcomeTab> getWelcomeTab() override;
    std::unique_ptr<ProjectTab> createProjectTab(const ProjectDTO& project) override;
    std::unique_ptr<DeviceTab> createDeviceTab(const DeviceDTO& device) override;
    std::unique_ptr<ResourceTab> createResourceTab(std::unique_ptr<ResourceDTO> resource, std::string kind) override;
    std::unique_ptr<ResourceTab> createLoadingTab(const std::vector<std::string>& path,
                                                  std::shared_ptr<const LoadProgress> progress) override;

    UIController* getUIController();
    StartUpController& getStartUpController() { return *startUpController; }
    DeviceDiscoveryController& getDeviceDiscoveryController() { return *deviceDiscoveryController; }

    UIGraphicsBuilderBase& getUIBuilder() { return *uiBuilder; }
    NavigationService& getNavigationService() { return *navigationService; }
    ApplicationConfigController& getApplicationConfigController() { return *applicationConfigController; }
    ProjectService& getProjectService() { return *projectService; }
    DocumentSaves& getDocumentSaves() { return *documentSaves; }
    DeviceService& getDeviceService() { return *deviceService; }
    DeviceLoadController& getDeviceLoadController() { return *deviceLoadController; }

private:
    std::shared_ptr<ProjectReading> projectReading;
    std::unique_ptr<UIGraphicsBuilderBase> uiBuilder;
    std::unique_ptr<StartUpController> startUpController;
    std::unique_ptr<WelcomeTabController> welcomeTabController;
    // Of the projects' reading.
    ResourceService* resourceService = nullptr;
    std::unique_ptr<DeviceService> deviceService;
    std::unique_ptr<ResourceCache<TabBase>> tabCache;
    std::unique_ptr<TabController> tabController;
    std::unique_ptr<NavigationService> navigationService;
    std::unique_ptr<MenuBarController> menuBarController;
    std::shared_ptr<WelcomeTab> welcomeTab;
    std::unique_ptr<Workspace> workspace;
    std::unique_ptr<DeviceRegistry> deviceRegistry;
    std::unique_ptr<ProjectService> projectService;
    // The saves of the documents, written beside the window; what a close of the window does while they wait.
    std::unique_ptr<DocumentSaves> documentSaves;
    std::unique_ptr<UnwrittenEditsAtQuit> unwrittenAtQuit;
    std::unique_ptr<DeviceConfigService> deviceConfigService;
    std::unique_ptr<DefaultDeviceScreenControllerFactory> screenControllerFactory;
    std::unique_ptr<ProjectLoadController> projectLoadController;
    std::unique_ptr<ExplorerController> explorerController;
    std::unique_ptr<ResourceLoadController> resourceLoadController;
    std::unique_ptr<ApplicationConfigController> applicationConfigController;
    std::unique_ptr<DeviceDiscoveryController> deviceDiscoveryController;
    std::unique_ptr<DeviceLoadController> deviceLoadController;
    std::unique_ptr<ControlBarController> controlBarController;
    std::unique_ptr<BackgroundResourceService> backgroundResourceService;
    std::unique_ptr<BackgroundResourceLoader> backgroundResourceLoader;
    // Gone first: what they wait for beside the window is let go before anything their answers would reach.
    std::unique_ptr<DocumentOpener> documentOpener;
    std::unique_ptr<ProjectOperations> projectOperations;
};
