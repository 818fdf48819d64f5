#pragma once

#include <memory>
#include <string>
#include <vector>

#include "ui/AssetManager.h"
#include "ui/ControlBar.h"
#include "ui/ExplorerPresenter.h"
#include "ui/ForwardDeclarations.h"
#include "ui/MainLayout.h"
#include "ui/MenuBar.h"
#include "ui/UIController.h"
#include "ui/UIGraphicsAccesoryBuilder.h"
#include "ui/device/DeviceTab.h"
#include "ui/tabs/ProjectTab.h"
#include "ui/tabs/ResourceTab.h"
#include "ui/tabs/TabLayout.h"
#include "ui/tabs/WelcomeTab.h"

// The toolkit side as the composition root sees it. The getters hand out objects that the builder keeps owning.
class UIGraphicsBuilderBase : public UIGraphicsAccesoryBuilder {
public:
    ~UIGraphicsBuilderBase() override = default;

    virtual UIController* getController() = 0;
    virtual MainLayout* getMainLayout() = 0;
    virtual TabLayout* getTabLayout() = 0;
    virtual AssetManager* getAssetManager() = 0;
    virtual MenuBar* getMenuBar() = 0;
    virtual ControlBar* getControlBar() = 0;
    virtual ExplorerPresenter* getExplorerPresenter() = 0;
    // The item factories are not owned; both are set before the first design tab is created.
    virtual void setCircuitItemFactory(CircuitItemFactory* factory) = 0;
    virtual void setMonitorItemFactory(MonitorItemFactory* factory) = 0;
    // Empty for a kind that has no tab.
    virtual std::unique_ptr<ResourceTab> createResourceTab(std::unique_ptr<ResourceTabControllerBase> controller,
                                                           std::unique_ptr<ResourceDTO> resource, std::string kind) = 0;
    virtual std::unique_ptr<WelcomeTab> createWelcomeTab(std::unique_ptr<WelcomeTabControllerBase> controller) = 0;
    virtual std::unique_ptr<ProjectTab> createProjectTab(const ProjectDTO& project,
                                                         std::unique_ptr<ProjectTabControllerBase> controller) = 0;
    virtual std::unique_ptr<DeviceTab> createDeviceTab(const DeviceDTO& device,
                                                       std::unique_ptr<DeviceTabControllerBase> controller) = 0;
    // The page shown while the file of the resource at `path` is read in the background; it shows how far the read
    // has got from `progress`, which may be read at any time on the GUI thread. Empty when there is no such page.
    virtual std::unique_ptr<ResourceTab> createLoadingTab(const std::vector<std::string>& path,
                                                          std::shared_ptr<const LoadProgress> progress) = 0;
    // Shows the About window without blocking.
    virtual void createAboutWindow() = 0;
};
