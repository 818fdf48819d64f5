/*
 * Creates the Qt side of the studio and hands it out through the interfaces the rest of the
 * program uses. The constructor makes the application object, the assets, the window and its
 * contents in that order, since later steps use earlier ones. After that the create methods build
 * tabs, widgets and dialogs on request, while the getters lend pointers to objects the builder
 * goes on owning. Resource tabs are made through a table from kind to maker; the circuit and
 * monitor makers also need their item factories, which have to be set before such a tab is asked
 * for.
 */
#include "studio/qt/QtUIBuilder.h"

#include <QAction>
#include <QApplication>
#include <QCoreApplication>
#include <QCursor>
#include <QIcon>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QTimer>

#include <algorithm>
#include <memory>
#include <utility>

#include "core/Logger.h"
#include "core/system/LeasedMapping.h"
#include "editor/DesignClipboard.h"
#include "model/parameters/ParameterFactory.h"
#include "model/resources/ApplicationConfig.h"
#include "model/resources/ProjectDTO.h"
#include "model/resources/ResourceDTO.h"
#include "model/resources/ResourceKinds.h"
#include "shell/qt/QtApplicationConfigWindow.h"
#include "shell/qt/QtControlBar.h"
#include "shell/qt/QtExplorerPresenter.h"
#include "shell/qt/QtMenuBar.h"
#include "shell/qt/QtUIController.h"
#include "shell/qt/QtUIMainLayout.h"
#include "shell/qt/QtUITabLayout.h"
#include "studio/qt/ToolkitSettings.h"
#include "tabs/qt/circuit/QtCircuitTab.h"
#include "tabs/qt/circuit/QtItemConfigWindow.h"
#include "tabs/qt/config/QtConfigurationTab.h"
#include "tabs/qt/config/QtLogSetupTab.h"
#include "tabs/qt/device/QtDeviceTab.h"
#include "tabs/qt/error/QtResourceErrorTab.h"
#include "tabs/qt/loading/QtLoadingTab.h"
#include "tabs/qt/log/QtLogTab.h"
#include "tabs/qt/monitor/QtMonitorTab.h"
#include "tabs/qt/project/QtProjectTab.h"
#include "tabs/qt/welcome/QtWelcomeTab.h"
#include "ui/ContextMenuRequest.h"
#include "ui/device/DeviceTab.h"
#include "ui/device/DeviceTabControllerBase.h"
#include "widgets/qt/assets/QtAssetManager.h"
#include "widgets/qt/assets/QtColorAsset.h"
#include "widgets/qt/dialogs/QtAboutWindow.h"
#include "widgets/qt/dialogs/QtDeviceConfigWindow.h"
#include "widgets/qt/dialogs/QtFileDialog.h"
#include "widgets/qt/dialogs/QtMessageWindow.h"
#include "widgets/qt/dialogs/QtProjectCreateWindow.h"
#include "widgets/qt/tree/QtTreeWidget.h"
#include "widgets/qt/widgets/QtConfigurationWidgetBase.h"
#include "widgets/qt/widgets/QtSelectorWidget.h"
#include "widgets/qt/widgets/QtTextEntryWidget.h"
#include "widgets/theme/AssetsLoader.h"

namespace {

const char* const kWindowIcon = ":resources/images/app.ico";
const char* const kWindowTitle = "Ostrel Studio";

// The colour text of a theme colour, as style sheets take it.
QString colorText(const AssetManager& manager, const std::string& name) {
    // A null from getColor stays null through the cast, and a colour of another class becomes
    // null, so both cases end in an empty text.
    auto* color = dynamic_cast<QtColorAsset*>(manager.getColor(name));
    return color != nullptr ? color->getColorStr() : QString();
}

} // namespace

// The count is copied into a member because QApplication keeps a reference to it for as long as it
// lives; a reference to the parameter would dangle once the constructor returns.
QtUIBuilder::QtUIBuilder(int argcIn, char** argv, AssetsLoader& loader) : argc(argcIn) {
    // A process can hold one application object. One that already exists is used as it is and
    // stays with its owner; ownApplication is then left empty.
    application = qobject_cast<QApplication*>(QCoreApplication::instance());
    if (application == nullptr) {
        // Some Qt settings count only when made before the application object exists, so this call
        // comes ahead of the construction.
        applyToolkitSettings();
        // The toolkit takes its own options from the command line; the studio has none.
        ownApplication = std::make_unique<QApplication>(argc, argv);
        application = ownApplication.get();
    }

    // A log whose file changes under it is let go between two turns of the window's thread, never while it draws.
    LeasedMapping::setReaderThread([](std::function<void()> task) {
        // The queued call runs the task on the application's thread in a later turn of its event
        // loop, even when it is posted from that same thread. Once the application has gone, the
        // task is dropped.
        if (QCoreApplication* application = QCoreApplication::instance()) {
            QMetaObject::invokeMethod(application, std::move(task), Qt::QueuedConnection);
        }
    });

    assetManager = std::make_unique<QtAssetManager>();
    // Loaded before the layout is made: QtUIMainLayout reads the colour "separator" in its
    // constructor and would put an empty text into its style sheets.
    loader.loadAssets(assetManager.get());

    QApplication::setWindowIcon(QIcon(kWindowIcon));

    const int mPx = assetManager->getmPx();
    mainWindow = std::make_unique<QMainWindow>();
    // The window's size follows the asset manager's unit: a unit of 10 gives 1200 by 750 pixels.
    mainWindow->resize(120 * mPx, 75 * mPx);
    mainWindow->setWindowTitle(kWindowTitle);

    // The controller keeps plain references to both objects. Its defaulted destructor follows
    // neither, which is what lets it go after the window.
    controller = std::make_unique<QtUIController>(*application, *mainWindow);
    tabLayout = std::make_unique<QtUITabLayout>();
    explorerTree = std::make_unique<QtTreeWidget>(assetManager.get());
    explorerPresenter = std::make_unique<QtExplorerPresenter>(assetManager.get(), explorerTree.get());
    controlBar = std::make_unique<QtControlBar>(*assetManager);
    // The layout takes the widgets of the tab area, the tree and the control bar through
    // getShowable() while it is built, so all three have to exist by now.
    mainLayout =
        std::make_unique<QtUIMainLayout>(assetManager.get(), tabLayout.get(), explorerTree.get(), controlBar.get());
    // Replaces the "Starting..." label. From here on the controller's central widget is the parent
    // of the layout's root, which the layout holds through a guarded pointer for that reason.
    controller->setShowable(mainLayout.get());

    menuBar = std::make_unique<QtMenuBar>();
    // The window takes the bar over as its own. QtMenuBar deletes through a guarded pointer, so
    // the bar is deleted once whichever of the two goes first.
    mainWindow->setMenuBar(menuBar->bar);

    // The circuit tabs are all given the first clipboard and the monitor tabs the second, so tabs
    // of one kind share theirs and the two kinds stay apart.
    circuitClipboard = std::make_unique<DesignClipboard>();
    monitorClipboard = std::make_unique<DesignClipboard>();
}

QtUIBuilder::~QtUIBuilder() {
    ostrel::log << ostrel::DEBUG << "Destroying the Qt builder" << std::endl;
    // Withdraws the function the constructor installed before any member starts to go.
    LeasedMapping::setReaderThread(nullptr);
    // Members go in the reverse order of their declaration. The main layout deletes the window's content and the
    // window the rest; the bar and the controller, last, hold only guarded pointers to what is gone by then.
}

FileDialog* QtUIBuilder::createFileDialog(const std::string& caption, const std::string& folder) {
    return QtFileDialog::choose(caption, folder);
}

FileDialog* QtUIBuilder::createDirDialog(const std::string& caption, const std::string& folder) {
    return QtDirDialog::choose(caption, folder);
}

void QtUIBuilder::createContextMenu(const ContextMenuRequest& request) {
    // With the window as parent, a menu still waiting to be freed goes with the window at the
    // latest.
    auto* menu = new QMenu(mainWindow.get());
    // A menu is freed once it has closed and the entry chosen from it has returned. The entry runs inside the
    // menu's own handling of the click, and may open a window and wait for it: an event loop turning meanwhile must
    // not free the menu (and its window) under that click.
    auto entryRunning = std::make_shared<bool>(false);
    for (const ContextMenuItem& item : request.items) {
        auto* action = new QAction(QString::fromStdString(item.label), menu);
        // The action keeps its own copy of the function: the request may be long gone when the user chooses.
        QObject::connect(action, &QAction::triggered, menu, [function = item.action, menu, entryRunning]() {
            *entryRunning = true;
            // An entry may come without a function; choosing it just closes the menu.
            if (function) {
                function();
            }
            *entryRunning = false;
            menu->deleteLater();
        });
        menu->addAction(action);
    }
    menu->setStyleSheet("background:" + colorText(*assetManager, "background") +
                        " ; color:" + colorText(*assetManager, "text") +
                        " ; selection-color: " + colorText(*assetManager, "highlight_foreground") +
                        "; selection-background-color: " + colorText(*assetManager, "highlight_background") + ";");
    // The chosen entry runs right after the menu hides, before the loop turns again: a menu still idle then was
    // closed without a choice.
    QObject::connect(menu, &QMenu::aboutToHide, menu, [menu, entryRunning] {
        // The menu is the timer's context, so the call is dropped if the menu is deleted before it
        // fires.
        QTimer::singleShot(0, menu, [menu, entryRunning] {
            // True here means that the chosen entry is waiting in an event loop of its own; its
            // handler frees the menu when it returns. If the entry has already returned, the flag
            // is false again and deleteLater() may be called a second time, which Qt allows.
            if (!*entryRunning) {
                menu->deleteLater();
            }
        });
    });
    // popup() returns at once, unlike exec(), so the menu has to outlive this method and free
    // itself.
    menu->popup(QCursor::pos());
}

ProjectCreateWindowResult QtUIBuilder::createNewProjectWindow() {
    ProjectCreateWindowResult result;
    QPointer<QtProjectCreateWindow> window =
        new QtProjectCreateWindow(assetManager.get(), *this, "Create project", result);
    // Blocks in an event loop of its own until the window closes, so the result is not returned
    // while the user is still filling it in.
    window->exec();
    return result;
}

void QtUIBuilder::showMessage(MessageKind kind, const std::string& title, const std::string& text) {
    showQtMessage(kind, title, text, mainWindow.get());
}

bool QtUIBuilder::inputHeldByWindow() const {
    // An open popup, such as a context menu or the list of a combo box, settles the answer without
    // a look at the windows.
    if (QApplication::activePopupWidget() != nullptr) {
        return true;
    }
    // A box that only tells acts on nothing: a window under it may still act on the tab.
    const QWidgetList windows = QApplication::topLevelWidgets();
    return std::any_of(windows.begin(), windows.end(), [](const QWidget* window) {
        // All three tests must hold for one and the same window: a hidden dialog, a window that is
        // not modal or a box that only tells does not count.
        return window->isVisible() && window->isModal() && !onlyTells(window);
    });
}

void QtUIBuilder::askToConfirm(MessageKind kind, const std::string& title, const std::string& text,
                               const std::string& confirmLabel, std::function<void(bool confirmed)> answer) {
    askQtConfirmation(kind, title, text, confirmLabel, std::move(answer), mainWindow.get());
}

ApplicationConfig QtUIBuilder::createApplicationConfigWindow(ApplicationConfig& config) {
    QPointer<QtApplicationConfigWindow> window = new QtApplicationConfigWindow(assetManager.get(), config);
    window->exec();
    return ApplicationConfig{};
}

ApplicationConfig QtUIBuilder::createDeviceConfigWindow(ApplicationConfig& config, const std::string& serial) {
    QPointer<QtDeviceConfigWindow> window = new QtDeviceConfigWindow(assetManager.get(), config, serial);
    window->exec();
    return ApplicationConfig{};
}

ItemConfigWindow* QtUIBuilder::createItemConfigWindow(const std::string& name, const std::string& itemName,
                                                      ProjectSpec& spec, std::vector<ItemFieldSpec>& fields,
                                                      std::unordered_map<std::string, std::string>& attributes,
                                                      std::unique_ptr<ParameterFactory> parameterFactory) {
    // Without a factory from the caller, one is made over the spec. Either one is owned here and
    // freed on return, so the window must not hold on to it.
    if (!parameterFactory) {
        parameterFactory = std::make_unique<ParameterFactory>(spec);
    }
    // The window reads the fields and the parameters while it is built; it deletes itself when it closes.
    return QtItemConfigWindow::open(*this, assetManager.get(), name, itemName, spec, fields, attributes,
                                    *parameterFactory);
}

std::unique_ptr<ConfigurationWidgetBase> QtUIBuilder::createConfigWidget(const std::string& title,
                                                                         std::unique_ptr<WidgetAttributes> attributes,
                                                                         UIShowable& hosted) {
    // The cast is right only if getShowable() made its void pointer from a QWidget*, as
    // QtUIMainLayout does: a pointer to a derived class may hold another address. The guarded
    // pointer becomes null if the hosted widget is deleted first.
    return std::make_unique<QtConfigurationWidgetBase>(title, std::move(attributes), assetManager.get(),
                                                       QPointer<QWidget>(static_cast<QWidget*>(hosted.getShowable())));
}

std::unique_ptr<TextEntryWidget> QtUIBuilder::createTextEntryWidget(const std::string& text,
                                                                    std::unique_ptr<WidgetAttributes> attributes) {
    return std::make_unique<QtTextEntryWidget>(text, std::move(attributes), assetManager.get());
}

std::unique_ptr<SelectWidget> QtUIBuilder::createSelectWidget(std::unique_ptr<WidgetAttributes> attributes) {
    return std::make_unique<QtSelectorWidget>(std::move(attributes), assetManager.get());
}

UIController* QtUIBuilder::getController() {
    return controller.get();
}

MainLayout* QtUIBuilder::getMainLayout() {
    return mainLayout.get();
}

TabLayout* QtUIBuilder::getTabLayout() {
    return tabLayout.get();
}

AssetManager* QtUIBuilder::getAssetManager() {
    return assetManager.get();
}

MenuBar* QtUIBuilder::getMenuBar() {
    return menuBar.get();
}

ControlBar* QtUIBuilder::getControlBar() {
    return controlBar.get();
}

ExplorerPresenter* QtUIBuilder::getExplorerPresenter() {
    return explorerPresenter.get();
}

// Kept as a bare pointer, so the factory has to stay valid while tabs may still be made. Builder
// sets both factories early in its constructor and declares their owner, projectReading, ahead of
// uiBuilder, so that its own share in it is let go after this object.
void QtUIBuilder::setCircuitItemFactory(CircuitItemFactory* factory) {
    circuitItemFactory = factory;
}

void QtUIBuilder::setMonitorItemFactory(MonitorItemFactory* factory) {
    monitorItemFactory = factory;
}

// Makes the table from resource kind to tab maker. The makers capture this and read the item
// factories when they are called, not when the table is made, so a factory set later is still
// seen.
std::map<std::string, QtUIBuilder::ResourceTabMaker> QtUIBuilder::resourceTabsByKind() {
    using Controller = std::unique_ptr<ResourceTabControllerBase>;
    using Document = std::unique_ptr<ResourceDTO>;
    return {
        {resource_kind::CIRCUIT,
         [this](Controller controller, Document resource) -> std::unique_ptr<ResourceTab> {
             // Null tells createResourceTab that no tab was made, and it goes on to its message.
             // The controller and the document were moved in and are freed with this call.
             if (circuitItemFactory == nullptr) {
                 return nullptr;
             }
             return std::make_unique<QtCircuitTab>(std::move(controller), assetManager.get(), std::move(resource),
                                                   *circuitClipboard, this, *circuitItemFactory);
         }},
        {resource_kind::MONITOR,
         [this](Controller controller, Document resource) -> std::unique_ptr<ResourceTab> {
             if (monitorItemFactory == nullptr) {
                 return nullptr;
             }
             return std::make_unique<QtMonitorTab>(std::move(controller), assetManager.get(), std::move(resource),
                                                   *monitorClipboard, this, *monitorItemFactory);
         }},
        {resource_kind::LOG,
         [this](Controller controller, Document resource) -> std::unique_ptr<ResourceTab> {
             // This maker and the two after it use no item factory, so they have no null case.
             return std::make_unique<QtLogTab>(std::move(controller), assetManager.get(), std::move(resource), this);
         }},
        {resource_kind::CONFIGURATION,
         [this](Controller controller, Document resource) -> std::unique_ptr<ResourceTab> {
             return std::make_unique<QtConfigurationTab>(std::move(controller), assetManager.get(), std::move(resource),
                                                         this);
         }},
        {resource_kind::LOGSETUP,
         [this](Controller controller, Document resource) -> std::unique_ptr<ResourceTab> {
             return std::make_unique<QtLogSetupTab>(std::move(controller), assetManager.get(), std::move(resource),
                                                    this);
         }},
    };
}

std::unique_ptr<ResourceTab> QtUIBuilder::createResourceTab(std::unique_ptr<ResourceTabControllerBase> tabController,
                                                            std::unique_ptr<ResourceDTO> resource, std::string kind) {
    // Taken before the table is searched: this page is made from the resource's refusal and failed
    // path, not from the document as a whole.
    if (kind == "error") {
        // Without a resource there is no reason to pass on. The page gets the assets alone, and
        // the tab controller is freed on return.
        if (resource == nullptr) {
            return std::make_unique<QtResourceErrorTab>(assetManager.get());
        }
        return std::make_unique<QtResourceErrorTab>(assetManager.get(), resource->refusal, std::move(tabController),
                                                    resource->failedPath);
    }
    if (const auto maker = resourceTabs.find(kind); maker != resourceTabs.end()) {
        // Both objects are moved into the maker, so neither may be used after this call even when
        // it gives null; what follows works from the kind alone.
        if (std::unique_ptr<ResourceTab> tab = maker->second(std::move(tabController), std::move(resource))) {
            return tab;
        }
    }
    // A kind whose tab is not in the build yet: the user is told why nothing opens rather than left with a click
    // that does nothing.
    if (const resource_kind::Row* row = resource_kind::find(kind); row != nullptr) {
        showMessage(MessageKind::Information, "Not available yet",
                    std::string(row->words) + " cannot be opened in this version of Ostrel Studio.");
    }
    // Reached after the message for a known kind, and silently for one that resource_kind::find
    // does not know. Callers have to expect null.
    return nullptr;
}

std::unique_ptr<WelcomeTab> QtUIBuilder::createWelcomeTab(std::unique_ptr<WelcomeTabControllerBase> tabController) {
    return std::make_unique<QtWelcomeTab>(std::move(tabController), assetManager.get());
}

std::unique_ptr<ProjectTab> QtUIBuilder::createProjectTab(const ProjectDTO& project,
                                                          std::unique_ptr<ProjectTabControllerBase> tabController) {
    return std::make_unique<QtProjectTab>(project, std::move(tabController), assetManager.get());
}

std::unique_ptr<DeviceTab> QtUIBuilder::createDeviceTab(const DeviceDTO& device,
                                                        std::unique_ptr<DeviceTabControllerBase> controller) {
    // The tab has to keep this very controller alive: Builder::createDeviceTab holds a raw pointer
    // to it and starts its periodic task once the tab is back.
    return std::make_unique<QtDeviceTab>(device, std::move(controller), *this, assetManager.get());
}

std::unique_ptr<ResourceTab> QtUIBuilder::createLoadingTab(const std::vector<std::string>& path,
                                                           std::shared_ptr<const LoadProgress> progress) {
    // Without progress to follow there is no page, and the caller gets null.
    if (!progress) {
        return nullptr;
    }
    // The page is given the last part of the path: {"plant", "logs", "run1"} gives "run1". An
    // empty path gives an empty text, since back() on an empty vector is undefined.
    return std::make_unique<QtLoadingTab>(path.empty() ? std::string() : path.back(), std::move(progress),
                                          assetManager.get());
}

void QtUIBuilder::createAboutWindow() {
    auto* window = new QtAboutWindow(assetManager.get());
    // show() does not block, so the window is made with new to outlive this method.
    window->show();
}
