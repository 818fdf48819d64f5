/*
 * Stands in for the user interface in tests: it hands out in-memory tabs, layouts and bars, and
 * keeps what was asked of them in public members for a test to read. A tab controller passed to a
 * create method moves into the page that is returned, and project, device and resource pages then
 * make themselves known to it through setTab. Dialogs, menus, widgets and configuration windows
 * are forwarded to the scripted accessory builder, where a test queues the answers. The pages
 * share one journal with the builder, so a test can compare the order of their destruction with
 * other events.
 */
#pragma once

#include <algorithm>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "core/LoadProgress.h"
#include "device/DeviceDTO.h"
#include "model/parameters/ParameterFactory.h"
#include "model/resources/ApplicationConfig.h"
#include "model/resources/ProjectDTO.h"
#include "model/resources/ResourceDTO.h"
#include "model/resources/ResourceKinds.h"
#include "support/ManualAssetManager.h"
#include "support/RecordingControlBar.h"
#include "support/RecordingExplorerPresenter.h"
#include "support/RecordingMenuBar.h"
#include "support/RecordingTabs.h"
#include "support/ScriptedAccessoryBuilder.h"
#include "ui/UIGraphicsBuilderBase.h"
#include "ui/device/DeviceTabControllerBase.h"
#include "ui/device/DeviceTabStatusDTO.h"
#include "ui/tabs/ProjectTabControllerBase.h"
#include "ui/tabs/ProjectTabStatusDTO.h"
#include "ui/tabs/ResourceTabControllerBase.h"
#include "ui/tabs/WelcomeTabControllerBase.h"

namespace ostrel_test {

// What happened, in order, across the tabs and the bus: "<tab> destroyed", "close <serial>", "list". Written from
// the GUI thread and the bus polling thread.
class EventJournal {
public:
    // Taken by value so that a temporary string is moved in; only the append itself runs under the
    // lock.
    void add(std::string event) {
        std::lock_guard<std::mutex> hold(mutex);
        events.push_back(std::move(event));
    }
    // Returns a snapshot rather than a reference: another thread may append while the test reads,
    // and a growing vector moves its strings.
    std::vector<std::string> copy() const {
        std::lock_guard<std::mutex> hold(mutex);
        return events;
    }

private:
    // Mutable because copy() is const and still has to lock.
    mutable std::mutex mutex;
    std::vector<std::string> events;
};
using Journal = std::shared_ptr<EventJournal>;

// A tab that owns its controller as the toolkit's tabs do, and notes its destruction in the journal.
template <typename Base, typename Controller> class OwningTab : public Base {
public:
    // The journal must not be null, since the destructor writes to it unchecked.
    OwningTab(std::string name, std::unique_ptr<Controller> owned, Journal journal)
        : name(std::move(name)), controller(std::move(owned)), journal(std::move(journal)) {}
    // The body runs before the members go, so "welcome tab destroyed" is noted ahead of anything
    // the controller's own destructor might write. Members that a derived page adds, such as its
    // statuses or its resource, have already been destroyed by then.
    ~OwningTab() override { journal->add(name + " destroyed"); }
    void* getShowable() override { return this; }
    void loaded() override { ++loadedCount; }

    std::string name;
    // Destroyed with the tab, after the journal reference below it and while the Base part still
    // exists. A controller that writes to the journal while it is destroyed therefore needs a
    // reference of its own.
    std::unique_ptr<Controller> controller;
    Journal journal;
    int loadedCount = 0;
};

// Takes over the base constructor unchanged. Unlike the other pages it does not call setTab on its
// controller.
class WelcomePage : public OwningTab<WelcomeTab, WelcomeTabControllerBase> {
public:
    using OwningTab::OwningTab;
};

class ProjectPage : public OwningTab<ProjectTab, ProjectTabControllerBase> {
public:
    ProjectPage(std::string name, std::unique_ptr<ProjectTabControllerBase> owned, Journal journal)
        : OwningTab(std::move(name), std::move(owned), std::move(journal)) {
        // Goes through the member, because the parameter has been moved from and is null by now.
        // The controller must not be null. The call stands in the constructor body, where statuses
        // already exists, so a status set during setTab is recorded too.
        controller->setTab(this);
    }
    // Appends instead of replacing, so that a test can check the sequence of statuses as well as
    // the latest one.
    void setStatus(ProjectTabStatusDTO status) override { statuses.push_back(std::move(status)); }
    // The same answer for any project; there is no selection behind it.
    std::string getBuildConfiguration() override { return "Default"; }
    std::vector<ProjectTabStatusDTO> statuses;
};

class DevicePage : public OwningTab<DeviceTab, DeviceTabControllerBase> {
public:
    DevicePage(std::string name, std::unique_ptr<DeviceTabControllerBase> owned, Journal journal)
        : OwningTab(std::move(name), std::move(owned), std::move(journal)) {
        // As for a project page: the controller must not be null, and it is given the page's
        // address, so the page has to stay where it was built.
        controller->setTab(this);
    }
    void setStatus(DeviceTabStatusDTO status) override { statuses.push_back(std::move(status)); }
    std::vector<DeviceTabStatusDTO> statuses;
};

class ResourcePage : public OwningTab<ResourceTab, ResourceTabControllerBase> {
public:
    ResourcePage(std::string name, std::unique_ptr<ResourceTabControllerBase> owned,
                 std::unique_ptr<ResourceDTO> resource, Journal journal)
        : OwningTab(std::move(name), std::move(owned), std::move(journal)), resource(std::move(resource)) {
        // Runs after the resource has been stored, so the page is complete when its controller
        // first learns of it.
        controller->setTab(this);
    }
    // Owned by the page and destroyed just before the journal entry for the page is written.
    std::unique_ptr<ResourceDTO> resource;
};

class RecordingUIController : public UIController {
public:
    // Returns at once with 0, without running an event loop: the comma expression counts the call
    // and then yields its right side. After the first call starts is 1 and the result is still 0.
    int start() override { return ++starts, 0; }
    // Keeps only the address, so the showable must outlive any use a test makes of shown.
    void setShowable(UIShowable* showable) override { shown = showable; }
    int starts = 0;
    UIShowable* shown = nullptr;
};

class RecordingMainLayout : public MainLayout {
public:
    void* getShowable() override { return this; }
};

// The user-interface side with recording doubles; the tabs it makes own their controllers. The asset manager is
// shared so that a test can still move its clock once the builder that owned this side has gone.
class RecordingUIBuilder : public UIGraphicsBuilderBase {
public:
    // Each page made here gets a copy of this shared pointer, so the journal stays alive as long
    // as a page does, even after the builder has gone.
    explicit RecordingUIBuilder(Journal journal) : journal(std::move(journal)) {}

    FileDialog* createFileDialog(const std::string& caption, const std::string& folder) override {
        return accessories.createFileDialog(caption, folder);
    }
    FileDialog* createDirDialog(const std::string& caption, const std::string& folder) override {
        return accessories.createDirDialog(caption, folder);
    }
    void createContextMenu(const ContextMenuRequest& request) override { accessories.createContextMenu(request); }
    ProjectCreateWindowResult createNewProjectWindow() override { return accessories.createNewProjectWindow(); }
    void askToConfirm(MessageKind kind, const std::string& title, const std::string& text,
                      const std::string& confirmLabel, std::function<void(bool confirmed)> answer) override {
        accessories.askToConfirm(kind, title, text, confirmLabel, std::move(answer));
    }
    void showMessage(MessageKind kind, const std::string& title, const std::string& text) override {
        accessories.showMessage(kind, title, text);
    }
    ApplicationConfig createApplicationConfigWindow(ApplicationConfig& config) override {
        return accessories.createApplicationConfigWindow(config);
    }
    ApplicationConfig createDeviceConfigWindow(ApplicationConfig& config, const std::string& serial) override {
        return accessories.createDeviceConfigWindow(config, serial);
    }
    // The window returned belongs to accessories, which keeps it in itemWindows. The pointer is
    // thus valid only while this builder lives, and the caller must not delete it, unlike the
    // dialogs above, which the caller owns.
    ItemConfigWindow* createItemConfigWindow(const std::string& name, const std::string& itemName, ProjectSpec& spec,
                                             std::vector<ItemFieldSpec>& fields,
                                             std::unordered_map<std::string, std::string>& attributes,
                                             std::unique_ptr<ParameterFactory> parameterFactory) override {
        return accessories.createItemConfigWindow(name, itemName, spec, fields, attributes,
                                                  std::move(parameterFactory));
    }
    std::unique_ptr<ConfigurationWidgetBase> createConfigWidget(const std::string& title,
                                                                std::unique_ptr<WidgetAttributes> attributes,
                                                                UIShowable& hosted) override {
        return accessories.createConfigWidget(title, std::move(attributes), hosted);
    }
    std::unique_ptr<TextEntryWidget> createTextEntryWidget(const std::string& text,
                                                           std::unique_ptr<WidgetAttributes> attributes) override {
        return accessories.createTextEntryWidget(text, std::move(attributes));
    }
    std::unique_ptr<SelectWidget> createSelectWidget(std::unique_ptr<WidgetAttributes> attributes) override {
        return accessories.createSelectWidget(std::move(attributes));
    }

    // This getter and those below hand out addresses of parts the builder owns. They are never
    // null, stay the same from call to call and end with the builder; the asset manager alone can
    // live on through another shared reference.
    UIController* getController() override { return &controller; }
    MainLayout* getMainLayout() override { return &mainLayout; }
    TabLayout* getTabLayout() override { return &tabLayout; }
    AssetManager* getAssetManager() override { return assets.get(); }
    MenuBar* getMenuBar() override { return &menuBar; }
    ControlBar* getControlBar() override { return &controlBar; }
    ExplorerPresenter* getExplorerPresenter() override { return &explorer; }
    // The factories are only remembered, not owned or called here; both pointers are null until
    // they are set.
    void setCircuitItemFactory(CircuitItemFactory* factory) override { circuitFactory = factory; }
    void setMonitorItemFactory(MonitorItemFactory* factory) override { monitorFactory = factory; }

    std::unique_ptr<ResourceTab> createResourceTab(std::unique_ptr<ResourceTabControllerBase> tabController,
                                                   std::unique_ptr<ResourceDTO> resource, std::string kind) override {
        const std::vector<std::string> kinds = {resource_kind::CIRCUIT, resource_kind::CONFIGURATION,
                                                resource_kind::MONITOR, resource_kind::LOGSETUP,
                                                resource_kind::LOG,     "error"};
        // An unknown kind gives a null tab. The controller and the resource were passed by value,
        // so they are destroyed with the call rather than handed back.
        if (std::find(kinds.begin(), kinds.end(), kind) == kinds.end()) {
            return nullptr;
        }
        // The kind becomes part of the name: kind "error" makes a page called "error tab", which
        // later leaves "error tab destroyed" in the journal.
        return std::make_unique<ResourcePage>(kind + " tab", std::move(tabController), std::move(resource), journal);
    }
    std::unique_ptr<WelcomeTab> createWelcomeTab(std::unique_ptr<WelcomeTabControllerBase> tabController) override {
        return std::make_unique<WelcomePage>("welcome tab", std::move(tabController), journal);
    }
    std::unique_ptr<ProjectTab> createProjectTab(const ProjectDTO& project,
                                                 std::unique_ptr<ProjectTabControllerBase> tabController) override {
        // The name carries the last part that getName gives for the project's path, which tells
        // the journal entries of several open projects apart.
        return std::make_unique<ProjectPage>("project tab " + project.path.getName(), std::move(tabController),
                                             journal);
    }
    std::unique_ptr<DeviceTab> createDeviceTab(const DeviceDTO& device,
                                               std::unique_ptr<DeviceTabControllerBase> tabController) override {
        // Serial number "A1" gives the name "device tab A1" and the journal entry "device tab A1
        // destroyed".
        return std::make_unique<DevicePage>("device tab " + device.serialNumber, std::move(tabController), journal);
    }
    std::unique_ptr<ResourceTab> createLoadingTab(const std::vector<std::string>&,
                                                  std::shared_ptr<const LoadProgress>) override {
        // No loading tab is offered, so code under test has to cope with null here.
        return nullptr;
    }
    void createAboutWindow() override { ++aboutWindows; }

    Journal journal;
    std::shared_ptr<ManualAssetManager> assets = std::make_shared<ManualAssetManager>();
    ScriptedAccessoryBuilder accessories;
    RecordingExplorerPresenter explorer;
    // Remembers raw pointers to tabs it does not own. Once a tab has been destroyed, its entry in
    // shown may no longer be dereferenced.
    RecordingTabLayout tabLayout;
    RecordingMenuBar menuBar;
    RecordingControlBar controlBar;
    RecordingUIController controller;
    RecordingMainLayout mainLayout;
    CircuitItemFactory* circuitFactory = nullptr;
    MonitorItemFactory* monitorFactory = nullptr;
    int aboutWindows = 0;
};

} // namespace ostrel_test
