#pragma once

#include <QApplication>
#include <QMainWindow>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "ui/UIGraphicsBuilderBase.h"

class AssetsLoader;
class DesignClipboard;
class QtAssetManager;
class QtControlBar;
class QtExplorerPresenter;
class QtMenuBar;
class QtTreeWidget;
class QtUIController;
class QtUIMainLayout;
class QtUITabLayout;

// The toolkit side of the studio: makes the application object and the main window, owns every toolkit-side
// singleton (asset manager, main-window controller, main layout, tab area, menu bar, explorer tree and presenter,
// control bar, the two design clipboards) and makes every tab, dialog and kit widget the logic asks for.
//
// GUI thread only. The main window is not shown here: UIController::start shows it and runs the event loop.
class QtUIBuilder : public UIGraphicsBuilderBase {
public:
    // Fills the asset manager from the loader. When the process has an application object already (a test's), it is
    // used and left to its owner; otherwise one is made from the arguments and owned here.
    QtUIBuilder(int argc, char** argv, AssetsLoader& loader);
    ~QtUIBuilder() override;

    QtUIBuilder(const QtUIBuilder&) = delete;
    QtUIBuilder& operator=(const QtUIBuilder&) = delete;

    FileDialog* createFileDialog(const std::string& caption, const std::string& folder) override;
    FileDialog* createDirDialog(const std::string& caption, const std::string& folder) override;
    void createContextMenu(const ContextMenuRequest& request) override;
    ProjectCreateWindowResult createNewProjectWindow() override;
    void showMessage(MessageKind kind, const std::string& title, const std::string& text) override;
    bool inputHeldByWindow() const override;
    void askToConfirm(MessageKind kind, const std::string& title, const std::string& text,
                      const std::string& confirmLabel, std::function<void(bool confirmed)> answer) override;
    void askToChoose(MessageKind kind, const std::string& title, const std::string& text,
                     const std::vector<std::string>& labels, std::function<void(std::size_t chosen)> answer) override;
    ApplicationConfig createApplicationConfigWindow(ApplicationConfig& config) override;
    ApplicationConfig createDeviceConfigWindow(ApplicationConfig& config, const std::string& serial) override;
    ItemConfigWindow* createItemConfigWindow(const std::string& name, const std::string& itemName, ProjectSpec& spec,
                                             std::vector<ItemFieldSpec>& fields,
                                             std::unordered_map<std::string, std::string>& attributes,
                                             std::unique_ptr<ParameterFactory> parameterFactory) override;
    std::unique_ptr<ConfigurationWidgetBase> createConfigWidget(const std::string& title,
                                                                std::unique_ptr<WidgetAttributes> attributes,
                                                                UIShowable& hosted) override;
    std::unique_ptr<TextEntryWidget> createTextEntryWidget(const std::string& text,
                                                           std::unique_ptr<WidgetAttributes> attributes) override;
    std::unique_ptr<SelectWidget> createSelectWidget(std::unique_ptr<WidgetAttributes> attributes) override;

    UIController* getController() override;
    MainLayout* getMainLayout() override;
    TabLayout* getTabLayout() override;
    AssetManager* getAssetManager() override;
    MenuBar* getMenuBar() override;
    ControlBar* getControlBar() override;
    ExplorerPresenter* getExplorerPresenter() override;
    void setCircuitItemFactory(CircuitItemFactory* factory) override;
    void setMonitorItemFactory(MonitorItemFactory* factory) override;
    // A kind whose tab this build cannot show yet gets none, and the user is told so.
    std::unique_ptr<ResourceTab> createResourceTab(std::unique_ptr<ResourceTabControllerBase> controller,
                                                   std::unique_ptr<ResourceDTO> resource, std::string kind) override;
    std::unique_ptr<WelcomeTab> createWelcomeTab(std::unique_ptr<WelcomeTabControllerBase> controller) override;
    std::unique_ptr<ProjectTab> createProjectTab(const ProjectDTO& project,
                                                 std::unique_ptr<ProjectTabControllerBase> controller) override;
    std::unique_ptr<DeviceTab> createDeviceTab(const DeviceDTO& device,
                                               std::unique_ptr<DeviceTabControllerBase> controller) override;
    std::unique_ptr<ResourceTab> createLoadingTab(const std::vector<std::string>& path,
                                                  std::shared_ptr<const LoadProgress> progress) override;
    void createAboutWindow() override;

    QMainWindow& getMainWindow() { return *mainWindow; }
    QtTreeWidget& getExplorerTree() { return *explorerTree; }
    DesignClipboard& getCircuitClipboard() { return *circuitClipboard; }
    DesignClipboard& getMonitorClipboard() { return *monitorClipboard; }

private:
    // Makes the tab of a kind's document; null when this build cannot show it yet.
    using ResourceTabMaker = std::function<std::unique_ptr<ResourceTab>(std::unique_ptr<ResourceTabControllerBase>,
                                                                        std::unique_ptr<ResourceDTO>)>;
    // The tab of every resource kind, keyed by the kind's name in the kinds' table (model/resources/ResourceKinds.h).
    std::map<std::string, ResourceTabMaker> resourceTabsByKind();

    std::unique_ptr<QtControlBar> controlBar;
    std::unique_ptr<QtUIController> controller;
    // The application object keeps a reference to the argument count: it lives as long as the builder.
    int argc;
    std::unique_ptr<QApplication> ownApplication;
    QApplication* application = nullptr;
    std::unique_ptr<QMainWindow> mainWindow;
    std::unique_ptr<QtUIMainLayout> mainLayout;
    std::unique_ptr<QtUITabLayout> tabLayout;
    std::unique_ptr<QtAssetManager> assetManager;
    std::unique_ptr<QtMenuBar> menuBar;
    std::unique_ptr<QtTreeWidget> explorerTree;
    std::unique_ptr<QtExplorerPresenter> explorerPresenter;
    CircuitItemFactory* circuitItemFactory = nullptr;
    MonitorItemFactory* monitorItemFactory = nullptr;
    std::unique_ptr<DesignClipboard> circuitClipboard;
    std::unique_ptr<DesignClipboard> monitorClipboard;
    const std::map<std::string, ResourceTabMaker> resourceTabs = resourceTabsByKind();
};
