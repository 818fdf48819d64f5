#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QGraphicsView>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QMessageBox>
#include <QPixmap>
#include <QPointer>
#include <QRect>
#include <QScreen>
#include <QSize>
#include <QTest>
#include <QTimer>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "BuildingStudio.h"
#include "CircuitDriving.h"
#include "StudioDriving.h"
#include "app/NavigationService.h"
#include "dashboard/qt/AnalogWidgets.h"
#include "editor/qt/CustomGraphicsView.h"
#include "editor/qt/DashboardParts.h"
#include "editor/qt/DesignBoardCanvas.h"
#include "editor/qt/DesignBoardFrame.h"
#include "model/files/log/StudioLogParser.h"
#include "model/resources/Log.h"
#include "shell/qt/QtControlBar.h"
#include "studio/qt/Builder.h"
#include "studio/qt/QtUIBuilder.h"
#include "studio/qt/StudioMain.h"
#include "support/DecimalCommaLocale.h"
#include "support/LocalBuildService.h"
#include "support/TempDir.h"
#include "tabs/circuit/CircuitToolBarButtons.h"
#include "tabs/qt/circuit/CircuitLibrary.h"
#include "tabs/qt/circuit/CircuitToolBarController.h"
#include "tabs/qt/circuit/QtCircuitTab.h"
#include "tabs/qt/circuit/QtItemConfigWindow.h"
#include "tabs/qt/config/QtLogSetupTab.h"
#include "tabs/qt/device/QtDeviceConfigurationScreen.h"
#include "tabs/qt/device/QtDeviceMonitorScreen.h"
#include "tabs/qt/device/QtDeviceMonitorView.h"
#include "tabs/qt/device/QtDeviceScopeScreen.h"
#include "tabs/qt/device/QtDeviceTab.h"
#include "tabs/qt/device/QtHighlightPicker.h"
#include "tabs/qt/log/QtLogTab.h"
#include "tabs/qt/monitor/MonitorToolBarController.h"
#include "tabs/qt/monitor/QtMonitorTab.h"
#include "tabs/qt/project/QtProjectTab.h"
#include "tabs/qt/welcome/QtWelcomeTab.h"
#include "waveviewer/qt/QtWaveViewer.h"
#include "waveviewer/qt/cursors/CursorController.h"
#include "waveviewer/qt/cursors/LaneCursors.h"
#include "waveviewer/qt/lanes/WaveLane.h"
#include "widgets/qt/dialogs/QtProjectCreateWindow.h"
#include "widgets/qt/table/QtListTableItem.h"
#include "widgets/qt/table/QtListTableWidget.h"
#include "widgets/qt/tree/ItemTreeNodeGraphics.h"
#include "widgets/qt/widgets/QtConfigurationWidgetBase.h"
#include "widgets/qt/widgets/QtSelectorWidget.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using namespace studio_test;

constexpr int kStepTimeoutMs = 15000;

// The project page has read its circuits in the background: its port counts are in.
bool circuitsRead(const QtProjectTab& page) {
    return page.analogOutValue->label->text().toStdString() != QtProjectTab::kReadingCircuits;
}

// One user's road through the running studio: from a new project to a value read off a recorded log. Each step
// drives the widgets through the window and waits for what the user would see next.
class Road {
public:
    Road(Builder& builder, QtUIBuilder& toolkit, ostrel_test::LocalBuildService& service, const fs::path& projects)
        : builder(builder), toolkit(toolkit), service(service), projects(projects), window(toolkit.getMainWindow()) {}
    // The watch of the messages goes with the road it reports to.
    ~Road() { delete watch.data(); }
    Road(const Road&) = delete;
    Road& operator=(const Road&) = delete;

    void createProject();
    void drawCircuit();
    void build();
    void prepareLogSetupAndMonitor();
    void loadOntoUnit();
    void runWatchAndRecord();
    void readTheLog();
    void renameTheLoadedProject();
    void runAgain();
    void editTheCircuit();
    void importACopy();
    void openTheCopysCircuit();

    // Messages the studio showed the user on the way, as "title: text".
    std::vector<std::string> messages;
    std::vector<std::string> screenshots;

    // Closes every message box the studio shows, noting what it said, so that the road goes on and the test
    // reports what the user was told.
    void watchMessages() {
        watch = new QTimer(&window);
        QObject::connect(watch, &QTimer::timeout, watch, [this] {
            for (QWidget* top : QApplication::topLevelWidgets()) {
                auto* box = qobject_cast<QMessageBox*>(top);
                if (box != nullptr && box->isVisible()) {
                    messages.push_back(box->windowTitle().toStdString() + ": " + box->text().toStdString());
                    box->close();
                }
            }
        });
        watch->start(50);
    }

private:
    bool waitFor(const std::function<bool()>& condition, int timeoutMs = kStepTimeoutMs) {
        return QTest::qWaitFor(condition, timeoutMs);
    }

    void shot(const std::string& name) {
        QDir().mkpath(OSTREL_TEST_ARTEFACTS_DIR);
        const std::string file = std::string(OSTREL_TEST_ARTEFACTS_DIR) + "/" + name;
        // From the display, as the user sees it: what the window last drew there, not a fresh rendering of its
        // widgets.
        QApplication::processEvents();
        const QPixmap image = window.screen()->grabWindow(window.winId());
        image.save(QString::fromStdString(file));
        screenshots.push_back(file);
    }

    // The global point of a design point of the circuit board (design units); the board's view maps them.
    static QPoint boardPoint(DesignBoardCanvas* board, double x, double y) {
        QGraphicsView* view = board->getView();
        const QPoint inView = view->mapFromScene(QPointF(x * board->getmPx(), y * board->getmPx()));
        return view->viewport()->mapToGlobal(inView);
    }

    // A left click, or a double click, on the board at a design point: the editor reads where the pointer is, so the
    // window system's pointer goes there first, then the press and release go through the window. A point the
    // board's view does not show on this screen is brought in as the user brings it, with the wheel.
    void boardClick(DesignBoardCanvas* board, double x, double y, bool twice = false) {
        // A newly opened circuit's board is covered by its note until the project's circuits are read.
        ASSERT_TRUE(waitFor([&] {
            if (!boardShows(board, boardPoint(board, x, y))) {
                zoomOut(board);
                return false;
            }
            return window.childAt(window.mapFromGlobal(boardPoint(board, x, y))) == board->getView()->viewport();
        })) << "("
            << x << ", " << y << ") is off the board or covered";
        const QPoint global = boardPoint(board, x, y);
        pointAndClick(global, twice);
    }

    // The part of the board's view that is on the screen, in global points.
    QRect boardOnScreen(DesignBoardCanvas* board) const {
        QWidget* viewport = board->getView()->viewport();
        return QRect(viewport->mapToGlobal(QPoint(0, 0)), viewport->size()) & window.screen()->geometry();
    }

    bool boardShows(DesignBoardCanvas* board, QPoint global) const { return boardOnScreen(board).contains(global); }

    // One notch of the wheel towards the user, over the middle of what the board shows: the board zooms out around
    // that point, drawing in what lay beyond its edges.
    void zoomOut(DesignBoardCanvas* board) {
        const QPoint global = boardOnScreen(board).center();
        ASSERT_TRUE(pointerTo(global));
        turnWheel(window, window.mapFromGlobal(global), -120);
    }

    // The window system's pointer to a global point, then a click there through the window; the views of the
    // board and the lanes read where the pointer is.
    void pointAndClick(QPoint global, bool twice = false) {
        ASSERT_TRUE(pointerTo(global));
        QWindow* handle = window.windowHandle();
        const QPoint at = window.mapFromGlobal(global);
        // The window system's own move may still be on its way: the view sees the pointer arrive before the press.
        QTest::mouseMove(handle, at);
        QApplication::processEvents();
        if (twice) {
            QTest::mouseDClick(handle, Qt::LeftButton, {}, at);
        } else {
            QTest::mousePress(handle, Qt::LeftButton, {}, at);
            QTest::mouseRelease(handle, Qt::LeftButton, {}, at);
        }
        QApplication::processEvents();
    }

    // Chooses a component of the circuit library: its folder opens on a second click, the component's row puts
    // the editor into placing it. The tab has set its first mode already (see openCircuit).
    void chooseComponent(DesignBoardCanvas* board, CircuitLibrary* library, const std::string& folder,
                         const std::string& kind) {
        QLabel* folderRow = rowName(*library->tree, {"root", folder});
        ASSERT_NE(folderRow, nullptr) << folder;
        QLabel* kindRow = nullptr;
        ASSERT_TRUE(waitFor([&] {
            kindRow = rowName(*library->tree, {"root", folder, kind});
            if (kindRow != nullptr && kindRow->isVisible()) {
                return true;
            }
            click(folderRow);
            return false;
        })) << kind
            << " did not show in " << folder;
        QWidget* viewport = board->getView()->viewport();
        click(kindRow);
        ASSERT_TRUE(waitFor([&] { return viewport->cursor().shape() == Qt::CrossCursor; }))
            << "the board did not start placing a " << kind;
    }

    // Makes a new resource from the menu of one of the project's folders in the explorer; the studio opens it.
    void newResource(const std::string& kind, const std::string& entry) {
        QtTreeWidget& explorer = toolkit.getExplorerTree();
        QLabel* folder = nullptr;
        ASSERT_TRUE(waitFor([&] {
            folder = rowName(explorer, {"root", "projects", "road", kind});
            return folder != nullptr && folder->isVisible();
        })) << kind
            << " folder not shown";
        ASSERT_NO_FATAL_FAILURE(chooseFromMenu(folder, entry));
    }

    // A right click on a widget of the explorer, then a click on an entry of the menu that pops up. An entry that
    // opens a window holds the click until the window closes: `inWindow` runs meanwhile.
    void chooseFromMenu(QWidget* target, const std::string& entry, std::function<void()> inWindow = {}) {
        ASSERT_TRUE(pointerTo(target->mapToGlobal(target->rect().center())));
        click(target, Qt::RightButton);
        QMenu* menu = nullptr;
        ASSERT_TRUE(waitFor([&] { return (menu = shown<QMenu>()) != nullptr; })) << "no menu for " << entry;
        for (QAction* action : menu->actions()) {
            if (action->text().toStdString() == entry) {
                if (inWindow) {
                    meanwhile(std::move(inWindow));
                }
                click(menu, Qt::LeftButton, menu->actionGeometry(action).center());
                return;
            }
        }
        menu->hide();
        FAIL() << "no " << entry << " in the menu";
    }

    // The control bar's run button, pressed until its icon turns to the expected one.
    bool pressRun(const std::string& expectedIcon) {
        auto* bar = dynamic_cast<QtControlBar*>(toolkit.getControlBar());
        return bar != nullptr && studio_test::pressRun(*bar, expectedIcon);
    }

    // A circuit's tab, opened from its explorer row.
    QtCircuitTab* openCircuit(const std::string& project) {
        QLabel* row = showRow(toolkit.getExplorerTree(), {"root", "projects", project, "circuit", "circuit"});
        if (row == nullptr) {
            ADD_FAILURE() << "the circuit of " << project << " is not listed";
            return nullptr;
        }
        click(row);
        QtCircuitTab* tab = nullptr;
        if (!waitFor([&] {
                return (tab = circuitTakingEdits(builder, {"projects", project, "circuit", "circuit"})) != nullptr;
            })) {
            ADD_FAILURE() << "the circuit of " << project << " did not open";
            return nullptr;
        }
        return tab;
    }

    // The measurement of the port on the unit tab's monitor screen; null while the screen does not show it.
    static AnalogMeasurementWidget* portMeasurement(QtDeviceTab& tab) {
        auto* view = dynamic_cast<QtDeviceMonitorView*>(tab.monitorScreen->monitorView.get());
        if (view == nullptr || view->lockables.count("AOut1") == 0 || view->lockables.at("AOut1").empty()) {
            return nullptr;
        }
        return dynamic_cast<AnalogMeasurementWidget*>(view->lockables.at("AOut1").front()->widget.get());
    }

    template <typename T> T* cachedTab(const std::vector<std::string>& path) {
        return dynamic_cast<T*>(builder.getNavigationService().getTabCache().get(path).get());
    }

    // Runs `inDialog` once the event loop turns again: for the steps a modal window takes, whose opening click
    // returns only when the window has closed.
    static void meanwhile(std::function<void()> inDialog) { QTimer::singleShot(0, std::move(inDialog)); }

    QPointer<QTimer> watch;
    Builder& builder;
    QtUIBuilder& toolkit;
    ostrel_test::LocalBuildService& service;
    fs::path projects;
    QMainWindow& window;
};

void Road::createProject() {
    auto* welcome = dynamic_cast<QtWelcomeTab*>(builder.getWelcomeTab().get());
    ASSERT_NE(welcome, nullptr);
    auto* create = static_cast<QWidget*>(welcome->createButton->getShowable());
    ASSERT_TRUE(waitFor([&] { return create->isVisible(); }));

    bool filled = false;
    meanwhile([&] {
        QtProjectCreateWindow* found = nullptr;
        if (!waitFor([&] { return (found = shown<QtProjectCreateWindow>()) != nullptr; })) {
            return;
        }
        QPointer<QtProjectCreateWindow> dialog(found);
        click(dialog->nameEntry->lineEdit);
        type(dialog->nameEntry->lineEdit, "road");
        click(dialog->pathEntry->lineEdit);
        type(dialog->pathEntry->lineEdit, projects.string());
        filled = dialog->nameEntry->getText() == "road" && dialog->pathEntry->getText() == projects.string();
        dialog->grab().save(QString::fromStdString(std::string(OSTREL_TEST_ARTEFACTS_DIR) + "/road-1-new-project.png"));
        click(static_cast<QWidget*>(dialog->applyButton->getShowable()));
        // A window that stayed open would hold the road up: it is closed, and the checks below fail.
        if (!waitFor([&] { return dialog.isNull() || !dialog->isVisible(); }, 5000) && dialog) {
            dialog->close();
        }
    });
    click(create);
    ASSERT_TRUE(filled) << "the new-project window did not take the name and folder";

    // The project opens in the explorer and on its own tab.
    ASSERT_TRUE(waitFor([&] { return toolkit.getExplorerTree().findNodeById({"root", "projects", "road"}); }));
    ASSERT_TRUE(fs::is_directory(projects / "road"));
    ASSERT_TRUE(waitFor([&] { return shownLabel(&window, "Build") != nullptr; })) << "the project tab did not show";
    shot("road-1-project.png");
}

void Road::drawCircuit() {
    // A new circuit from the project's Circuits folder: the project row opens on a click, the folder's menu makes
    // the circuit and opens it in its tab.
    QtTreeWidget& explorer = toolkit.getExplorerTree();
    ASSERT_TRUE(waitFor([&] {
        QLabel* folder = rowName(explorer, {"root", "projects", "road", "circuit"});
        if (folder != nullptr && folder->isVisible()) {
            return true;
        }
        click(rowName(explorer, {"root", "projects", "road"}));
        return false;
    })) << "the project's folders did not show";
    ASSERT_NO_FATAL_FAILURE(newResource("circuit", "New Circuit"));

    QtCircuitTab* tab = nullptr;
    ASSERT_TRUE(waitFor([&] {
        return (tab = circuitTakingEdits(builder, {"projects", "road", "circuit", "circuit"})) != nullptr;
    })) << "the new circuit did not open";
    DesignBoardCanvas* board = tab->getBoard();
    CircuitToolBarController& tools = *tab->getToolBarController();
    auto toolButton = [&](circuit_toolbar::Button button) {
        return static_cast<QWidget*>(tools.item(button).getShowable());
    };

    // The library panel, then an analog output port and a resistor from it, each placed with a click.
    click(toolButton(circuit_toolbar::Library));
    ASSERT_TRUE(waitFor([&] { return static_cast<QWidget*>(tab->getLibrary()->getShowable())->isVisible(); }));
    ASSERT_NO_FATAL_FAILURE(chooseComponent(board, tab->getLibrary(), "IO", "AnalogOutput"));
    ASSERT_NO_FATAL_FAILURE(boardClick(board, 0, 0));
    ASSERT_NO_FATAL_FAILURE(chooseComponent(board, tab->getLibrary(), "Passive", "Resistor"));
    ASSERT_NO_FATAL_FAILURE(boardClick(board, 40, 0));
    // The ground from the tool bar, its pin level with the resistor's.
    click(toolButton(circuit_toolbar::Ground));
    ASSERT_NO_FATAL_FAILURE(boardClick(board, 60, 5));
    shot("road-2-placed.png");

    // Two wires: port to resistor, resistor to ground, each from pin to pin.
    click(toolButton(circuit_toolbar::Wire));
    ASSERT_NO_FATAL_FAILURE(boardClick(board, 10, 0));
    ASSERT_NO_FATAL_FAILURE(boardClick(board, 30, 0));
    ASSERT_NO_FATAL_FAILURE(boardClick(board, 50, 0));
    ASSERT_NO_FATAL_FAILURE(boardClick(board, 60, 0));
    key(board, Qt::Key_Escape);
    shot("road-2-wired.png");

    // The port is disabled as placed: its properties, opened with a double click, give it the first output.
    ASSERT_NO_FATAL_FAILURE(boardClick(board, -3, 0, true));
    QtItemConfigWindow* properties = nullptr;
    ASSERT_TRUE(waitFor([&] { return (properties = shown<QtItemConfigWindow>()) != nullptr; }))
        << "the port's properties did not open";
    QComboBox* port = listOffering(properties, "Disabled");
    ASSERT_NE(port, nullptr);
    ASSERT_NO_FATAL_FAILURE(chooseFromList(port, "0"));
    properties->grab().save(QString::fromStdString(std::string(OSTREL_TEST_ARTEFACTS_DIR) + "/road-2-port.png"));
    QPointer<QtItemConfigWindow> open(properties);
    click(static_cast<QWidget*>(properties->applyButton->getShowable()));
    ASSERT_TRUE(waitFor([&] { return open.isNull() || !open->isVisible(); })) << "Apply did not close the window";

    click(toolButton(circuit_toolbar::Verify));
    QApplication::processEvents();
    ASSERT_TRUE(waitFor([&] { return shownLabel(&window, "The circuit is correct.") != nullptr; }))
        << "the check did not pass";
    shot("road-2-verified.png");
    // Saved as drawn: three parts and the two wires between them.
    const std::string saved = ostrel_test::readFile(projects / "road" / "circuit" / "circuit.yml");
    for (const char* kind : {"AnalogOutput", "Resistor", "Ground"}) {
        EXPECT_NE(saved.find(std::string("type_: ") + kind), std::string::npos) << kind;
    }
    std::size_t wires = 0;
    for (std::size_t at = saved.find("type_: Wire"); at != std::string::npos; at = saved.find("type_: Wire", at + 1)) {
        ++wires;
    }
    EXPECT_EQ(wires, 2u);
}

void Road::build() {
    // Back to the project's page through its explorer row.
    click(rowName(toolkit.getExplorerTree(), {"root", "projects", "road"}));
    QtProjectTab* tab = nullptr;
    ASSERT_TRUE(waitFor([&] {
        tab = dynamic_cast<QtProjectTab*>(builder.getNavigationService().getTabCache().get({"projects", "road"}).get());
        return tab != nullptr && tab->buildButton->label->isVisible() && circuitsRead(*tab);
    })) << "the project tab did not come back";
    EXPECT_EQ(tab->analogOutValue->label->text().toStdString(), "1/32 ") << "the port is not counted";
    EXPECT_EQ(tab->lastBuildValue->label->text().toStdString(), "Not found");

    click(static_cast<QWidget*>(tab->buildButton->getShowable()));
    // The service's clock moves on while the studio polls it: queued, then running, then done.
    std::string status;
    const bool built = waitFor(
        [&] {
            service.advance(50ms);
            status = tab->statusText->label->text().toStdString();
            return status.rfind("Build finished correctly", 0) == 0 || status.rfind("Build failed", 0) == 0;
        },
        60000);
    shot("road-3-built.png");
    ASSERT_TRUE(built) << "the build did not end: " << status;
    ASSERT_EQ(status.rfind("Build finished correctly", 0), 0u) << status;
    EXPECT_EQ(tab->lastBuildValue->label->text().toStdString().rfind("Up to date", 0), 0u)
        << tab->lastBuildValue->label->text().toStdString();
    EXPECT_TRUE(fs::exists(projects / "road" / "build" / "Ostrel.bin"));
    const std::string interface = ostrel_test::readFile(projects / "road" / "build" / "interface.yml");
    EXPECT_NE(interface.find("name: AOut1\n"), std::string::npos) << interface;
}

void Road::prepareLogSetupAndMonitor() {
    // A log setup that records the port's signal, switched on in its tab.
    ASSERT_NO_FATAL_FAILURE(newResource("logsetup", "New Log Setup"));
    QtLogSetupTab* logSetup = nullptr;
    ASSERT_TRUE(waitFor([&] {
        logSetup = cachedTab<QtLogSetupTab>({"projects", "road", "logsetup", "logsetup"});
        return logSetup != nullptr && logSetup->table && logSetup->table->isVisible();
    })) << "the log setup did not open";
    QtListTableSwitchItem* logged = nullptr;
    for (std::size_t row = 1; row < logSetup->table->rows.size(); ++row) {
        if (logSetup->table->rows[row]->cells.at(0)->getValue() == "AOut1") {
            logged = dynamic_cast<QtListTableSwitchItem*>(logSetup->table->rows[row]->cells.at(1));
        }
    }
    ASSERT_NE(logged, nullptr) << "the port's signal is not listed";
    click(static_cast<QWidget*>(logged->button->getShowable()));
    ASSERT_TRUE(waitFor([&] { return logged->getValue() == "1"; }));
    shot("road-4-log-setup.png");
    EXPECT_NE(ostrel_test::readFile(projects / "road" / "logsetup" / "logsetup.yml").find("AOut1"), std::string::npos);

    // A monitor: an analog measurement placed from the dashboard's tool bar, bound to the port's signal in its
    // properties.
    ASSERT_NO_FATAL_FAILURE(newResource("monitor", "New Monitor"));
    QtMonitorTab* monitor = nullptr;
    ASSERT_TRUE(waitFor([&] {
        monitor = cachedTab<QtMonitorTab>({"projects", "road", "monitor", "monitor"});
        return monitor != nullptr && monitor->getBoard() != nullptr && monitor->getBoard()->isVisible();
    })) << "the new monitor did not open";
    click(static_cast<QWidget*>(
        monitor->getToolBarController()->item(MonitorToolBarController::ANALOG_MEASUREMENT).getShowable()));
    QWidget* canvas = monitor->getBoard()->getCanvas();
    const int mPx = toolkit.getAssetManager()->getmPx();
    ASSERT_NO_FATAL_FAILURE(pointAndClick(canvas->mapToGlobal(QPoint(20 * mPx, 10 * mPx))));
    ASSERT_TRUE(waitFor([&] {
        return ostrel_test::readFile(projects / "road" / "monitor" / "monitor.yml").find("AnalogMeasurement") !=
               std::string::npos;
    })) << "the measurement was not placed";
    ASSERT_NO_FATAL_FAILURE(pointAndClick(canvas->mapToGlobal(QPoint(23 * mPx, 12 * mPx)), true));
    QtItemConfigWindow* properties = nullptr;
    ASSERT_TRUE(waitFor([&] { return (properties = shown<QtItemConfigWindow>()) != nullptr; }))
        << "the measurement's properties did not open";
    QComboBox* signalBox = listOffering(properties, "AOut1");
    ASSERT_NE(signalBox, nullptr) << "the port's signal is not offered";
    ASSERT_NO_FATAL_FAILURE(chooseFromList(signalBox, "AOut1"));
    QPointer<QtItemConfigWindow> open(properties);
    click(static_cast<QWidget*>(properties->applyButton->getShowable()));
    ASSERT_TRUE(waitFor([&] { return open.isNull() || !open->isVisible(); })) << "Apply did not close the window";
    ASSERT_TRUE(waitFor([&] {
        return ostrel_test::readFile(projects / "road" / "monitor" / "monitor.yml").find("Signal: AOut1") !=
               std::string::npos;
    })) << ostrel_test::readFile(projects / "road" / "monitor" / "monitor.yml");
    shot("road-4-monitor.png");
}

void Road::loadOntoUnit() {
    // The unit's tab, from its row under Devices.
    QLabel* unit = nullptr;
    ASSERT_TRUE(waitFor([&] { return (unit = rowName(toolkit.getExplorerTree(), {"root", "devices", "SIM00001"})); }));
    click(unit);
    QtDeviceTab* tab = nullptr;
    ASSERT_TRUE(waitFor([&] {
        tab = cachedTab<QtDeviceTab>({"devices", "SIM00001"});
        return tab != nullptr && tab->configurationScreen &&
               tab->configurationScreen->projectSelector->comboBox->isVisible();
    })) << "the unit's configuration screen did not show";
    QtDeviceConfigurationScreen& screen = *tab->configurationScreen;
    ASSERT_TRUE(waitFor([&] { return screen.projectSelector->comboBox->findText("road") >= 0; }))
        << "the built project is not offered";
    ASSERT_NO_FATAL_FAILURE(chooseFromList(screen.projectSelector->comboBox, "road"));
    click(static_cast<QWidget*>(screen.projectRow->button->getShowable()));
    // At once the booting view; then the loaded one, with the unit's further rows.
    EXPECT_TRUE(screen.state.booting || !screen.projectSelector->comboBox->isEnabled());
    shot("road-4-booting.png");
    ASSERT_TRUE(waitFor([&] { return screen.state.loaded && !screen.state.booting; }, 30000))
        << "the unit did not load the project";
    ASSERT_TRUE(waitFor([&] { return static_cast<QWidget*>(screen.loggingRow->getShowable())->isVisible(); }));
    shot("road-4-loaded.png");
}

void Road::runWatchAndRecord() {
    QtDeviceTab* tab = cachedTab<QtDeviceTab>({"devices", "SIM00001"});
    ASSERT_NE(tab, nullptr);
    QtDeviceConfigurationScreen& screen = *tab->configurationScreen;
    // Logging on: the project's only log setup is taken.
    click(static_cast<QWidget*>(screen.loggingButton->getShowable()));
    ASSERT_TRUE(waitFor([&] { return screen.state.logEnabled; })) << "logging did not switch on";
    EXPECT_EQ(screen.logSetupSelector->getValue(), "logsetup");
    shot("road-5-logging.png");

    // Run, from the control bar.
    auto* bar = dynamic_cast<QtControlBar*>(toolkit.getControlBar());
    ASSERT_NE(bar, nullptr);
    ASSERT_TRUE(pressRun("stop")) << "the run button took no press";
    ASSERT_TRUE(waitFor([&] { return screen.state.running; })) << "the unit did not start";
    ASSERT_TRUE(waitFor([&] { return bar->statusLabel->text().contains("Running"); }))
        << bar->statusLabel->text().toStdString();

    // The monitor screen: the port's measurement follows the unit's ramp.
    ASSERT_NE(tab->picker, nullptr);
    click(static_cast<QWidget*>(tab->picker->button(1).getShowable()));
    ASSERT_EQ(tab->picker->getSelectedName(), "Monitor");
    AnalogMeasurementWidget* measurement = nullptr;
    ASSERT_TRUE(waitFor([&] {
        measurement = portMeasurement(*tab);
        return measurement != nullptr && measurement->valueLabel() != nullptr && measurement->valueLabel()->isVisible();
    })) << "the monitor shows no measurement of the port";
    std::set<std::string> seen;
    ASSERT_TRUE(waitFor([&] {
        const std::string text = measurement->valueLabel()->text().toStdString();
        if (!text.empty()) {
            seen.insert(text);
        }
        return seen.size() >= 3;
    })) << "the shown value does not change: "
        << testing::PrintToString(seen);
    for (const std::string& text : seen) {
        const double value = ostrel_test::leadingNumber(text);
        EXPECT_TRUE(value >= -1.0 && value <= 1.0) << text;
    }
    shot("road-5-monitor.png");

    // Stop: the recording becomes a log of the project.
    ASSERT_TRUE(pressRun("play")) << "the stop button took no press";
    ASSERT_TRUE(waitFor([&] { return !screen.state.running && bar->statusLabel->text().contains("Stopped"); }))
        << bar->statusLabel->text().toStdString();
    ASSERT_TRUE(waitFor([&] {
        TreeNode* logs = toolkit.getExplorerTree().findNodeById({"root", "projects", "road", "log"});
        return logs != nullptr && !logs->children.empty();
    })) << "no log appeared in the explorer";
    shot("road-5-stopped.png");
}

void Road::readTheLog() {
    // The Logs folder opens on a second click, then the recorded log opens in its tab.
    QtTreeWidget& explorer = toolkit.getExplorerTree();
    TreeNode* logs = explorer.findNodeById({"root", "projects", "road", "log"});
    ASSERT_TRUE(logs != nullptr && !logs->children.empty());
    const std::string name = logs->children.front()->id;
    QLabel* row = nullptr;
    ASSERT_TRUE(waitFor([&] {
        row = rowName(explorer, {"root", "projects", "road", "log", name});
        if (row != nullptr && row->isVisible()) {
            return true;
        }
        click(rowName(explorer, {"root", "projects", "road", "log"}));
        return false;
    })) << "the log's row did not show";
    click(row);
    QtLogTab* tab = nullptr;
    wave_viewer::WaveLane* lane = nullptr;
    ASSERT_TRUE(waitFor([&] {
        tab = cachedTab<QtLogTab>({"projects", "road", "log", name});
        if (tab == nullptr || !tab->viewer || tab->viewer->waveLanes.empty()) {
            return false;
        }
        lane = tab->viewer->waveLanes.front().get();
        return lane->control.nameLabel->isVisible();
    })) << "the log did not open in the wave viewer";
    EXPECT_EQ(tab->viewer->waveLanes.size(), 1u);
    EXPECT_NE(lane->control.nameLabel->text().toStdString().find("AOut1"), std::string::npos)
        << lane->control.nameLabel->text().toStdString();

    // The measurement flags, from the time lane's button; the left flag picked up on the time lane, carried over
    // the signal's lane and put down with a click there: it stops on the nearest sample, whose value the panel shows.
    wave_viewer::CursorController& cursors = tab->viewer->cursorController;
    click(static_cast<QWidget*>(tab->viewer->timeLane.control.measurementButton->getShowable()));
    ASSERT_TRUE(waitFor([&] { return cursors.measurementsOn && lane->control.y0Label->isVisible(); }))
        << "the measurements did not show";
    wave_viewer::FlagLaneCursor* leftFlag = cursors.flag(wave_viewer::CursorController::LeftFlag);
    QGraphicsView* timeView = tab->viewer->timeLane.view;
    const QPoint flagBox =
        timeView->viewport()->mapToGlobal(timeView->mapFromScene(leftFlag->box->sceneBoundingRect().center()));
    ASSERT_NO_FATAL_FAILURE(pointAndClick(flagBox));
    ASSERT_EQ(cursors.heldFlag, 1) << "the left flag was not picked up";
    QWidget* laneArea = lane->view->viewport();
    const double before = leftFlag->getX();
    ASSERT_NO_FATAL_FAILURE(
        pointAndClick(laneArea->mapToGlobal(QPoint(laneArea->width() / 5, laneArea->height() / 2))));
    ASSERT_EQ(cursors.heldFlag, 0) << "the left flag was not put down";
    const double flagTime = leftFlag->getX();
    EXPECT_NE(flagTime, before) << "the flag did not move";
    const std::string shownValue = lane->control.y0Label->text().toStdString();
    shot("road-6-log.png");

    // What the unit recorded: its analog output ramps from -1 to 1 every 10 ms, and the panel shows the sample
    // recorded at the flag's time (the viewer counts time from the first sample).
    std::ifstream file(projects / "road" / "log" / (name + ".oslog"), std::ios::binary);
    ASSERT_TRUE(file.good()) << name;
    std::unique_ptr<Resource> parsed = StudioLogParser().read(file, 0).take();
    auto* log = dynamic_cast<Log*>(parsed.get());
    ASSERT_NE(log, nullptr);
    ASSERT_EQ(log->signals.size(), 1u);
    const LogSignal& signal = log->signals.front();
    ASSERT_GE(signal.values.size(), 10u) << "too few samples recorded";
    constexpr double period = 0.010;
    for (std::size_t k = 1; k < signal.values.size(); ++k) {
        // The ramp's rise over the time between two samples, taken modulo its full swing of 2.
        const double expected = std::fmod(2.0 * (signal.times[k] - signal.times[k - 1]) / period, 2.0);
        const double risen = std::fmod(signal.values[k] - signal.values[k - 1] + 4.0, 2.0);
        const double off = std::fabs(risen - expected);
        ASSERT_LT(std::min(off, 2.0 - off), 1e-3) << "sample " << k << " is off the unit's ramp";
    }
    // The flag stands on a recorded sample (the viewer counts time from the first one).
    std::size_t at = 0;
    for (std::size_t k = 0; k < signal.times.size(); ++k) {
        if (std::fabs(signal.times[k] - signal.times[0] - flagTime) <
            std::fabs(signal.times[at] - signal.times[0] - flagTime)) {
            at = k;
        }
    }
    EXPECT_NEAR(signal.times[at] - signal.times[0], flagTime, 1e-9) << "the flag is not on a sample";
    const std::size_t colon = shownValue.find(':');
    ASSERT_NE(colon, std::string::npos) << shownValue;
    EXPECT_NEAR(ostrel_test::leadingNumber(shownValue.substr(colon + 1)), signal.values[at], 0.51e-4)
        << "shown " << shownValue << " at " << flagTime << " s; recorded " << signal.values[at];
}

void Road::renameTheLoadedProject() {
    // The project on the unit is renamed from its explorer row: its name becomes a field, all of it selected.
    QtTreeWidget& explorer = toolkit.getExplorerTree();
    QLabel* row = rowName(explorer, {"root", "projects", "road"});
    ASSERT_NE(row, nullptr);
    ASSERT_NO_FATAL_FAILURE(chooseFromMenu(row, "Rename"));
    auto* graphics =
        dynamic_cast<ItemTreeNodeGraphics*>(explorer.findNodeById({"root", "projects", "road"})->graphics.get());
    ASSERT_NE(graphics, nullptr);
    ASSERT_TRUE(waitFor([&] { return graphics->renameEntry && graphics->renameEntry->isVisible(); }))
        << "the name did not become a field";
    type(graphics->renameEntry, "trail");
    key(graphics->renameEntry, Qt::Key_Return);
    ASSERT_TRUE(waitFor([&] {
        return rowName(explorer, {"root", "projects", "trail"}) != nullptr;
    })) << "the row was not renamed";
    EXPECT_TRUE(fs::is_directory(projects / "trail"));
    EXPECT_FALSE(fs::exists(projects / "road"));

    // The unit holds the project under its new name: the control bar names it, and the scope offers its log setup.
    auto* bar = dynamic_cast<QtControlBar*>(toolkit.getControlBar());
    ASSERT_NE(bar, nullptr);
    ASSERT_TRUE(waitFor([&] { return bar->statusLabel->text().startsWith("NewDevice/trail "); }))
        << bar->statusLabel->text().toStdString();
    click(rowName(explorer, {"root", "devices", "SIM00001"}));
    QtDeviceTab* tab = nullptr;
    ASSERT_TRUE(waitFor([&] {
        tab = cachedTab<QtDeviceTab>({"devices", "SIM00001"});
        return tab != nullptr && tab->picker != nullptr && tab->scopeScreen != nullptr &&
               static_cast<QWidget*>(tab->picker->button(2).getShowable())->isVisible();
    })) << "the unit's tab did not show";
    click(static_cast<QWidget*>(tab->picker->button(2).getShowable()));
    ASSERT_TRUE(waitFor([&] {
        QComboBox* setups = tab->scopeScreen->logSetupSelector->comboBox;
        return setups != nullptr && setups->isVisible() && setups->findText("logsetup") >= 0;
    })) << "the scope does not offer the renamed project's log setup";
    shot("road-7-renamed.png");
    click(static_cast<QWidget*>(tab->picker->button(0).getShowable()));
}

void Road::runAgain() {
    QtDeviceTab* tab = cachedTab<QtDeviceTab>({"devices", "SIM00001"});
    ASSERT_NE(tab, nullptr);
    QtDeviceConfigurationScreen& screen = *tab->configurationScreen;
    ASSERT_TRUE(waitFor([&] { return screen.state.project == "trail" && screen.state.logEnabled; }))
        << "the unit's screen lost the project or its logging: " << screen.state.project;
    EXPECT_EQ(screen.logSetupSelector->getValue(), "logsetup");

    auto* bar = dynamic_cast<QtControlBar*>(toolkit.getControlBar());
    ASSERT_TRUE(pressRun("stop")) << "the run button took no press";
    ASSERT_TRUE(waitFor([&] {
        return bar->statusLabel->text().startsWith("NewDevice/trail ") && bar->statusLabel->text().contains("Running");
    })) << bar->statusLabel->text().toStdString();
    // The monitor of the renamed project follows the unit's ramp again.
    click(static_cast<QWidget*>(tab->picker->button(1).getShowable()));
    std::set<std::string> seen;
    ASSERT_TRUE(waitFor([&] {
        AnalogMeasurementWidget* measurement = portMeasurement(*tab);
        if (measurement != nullptr && measurement->valueLabel() != nullptr) {
            const std::string text = measurement->valueLabel()->text().toStdString();
            if (!text.empty()) {
                seen.insert(text);
            }
        }
        return seen.size() >= 3;
    })) << "the shown value does not change: "
        << testing::PrintToString(seen);
    shot("road-8-running-again.png");
    click(static_cast<QWidget*>(tab->picker->button(0).getShowable()));

    // Stop: the second recording is a log of the renamed project, recorded to its folder.
    ASSERT_TRUE(pressRun("play")) << "the stop button took no press";
    ASSERT_TRUE(waitFor([&] {
        TreeNode* logs = toolkit.getExplorerTree().findNodeById({"root", "projects", "trail", "log"});
        return logs != nullptr && logs->children.size() == 2;
    })) << "no second log appeared in the explorer";
    std::size_t recorded = 0;
    for (const fs::directory_entry& entry : fs::directory_iterator(projects / "trail" / "log")) {
        std::ifstream file(entry.path(), std::ios::binary);
        std::unique_ptr<Resource> parsed = StudioLogParser().read(file, 0).take();
        auto* log = dynamic_cast<Log*>(parsed.get());
        ASSERT_NE(log, nullptr) << entry.path();
        ASSERT_EQ(log->signals.size(), 1u) << entry.path();
        EXPECT_GE(log->signals.front().values.size(), 10u) << entry.path();
        ++recorded;
    }
    EXPECT_EQ(recorded, 2u);
}

void Road::editTheCircuit() {
    QtCircuitTab* tab = openCircuit("trail");
    ASSERT_NE(tab, nullptr);
    DesignBoardCanvas* board = tab->getBoard();
    // A second resistor, from the library, below the first.
    auto* library = static_cast<QWidget*>(tab->getLibrary()->getShowable());
    if (!library->isVisible()) {
        click(static_cast<QWidget*>(tab->getToolBarController()->item(circuit_toolbar::Library).getShowable()));
        ASSERT_TRUE(waitFor([&] { return library->isVisible(); }));
    }
    ASSERT_NO_FATAL_FAILURE(chooseComponent(board, tab->getLibrary(), "Passive", "Resistor"));
    ASSERT_NO_FATAL_FAILURE(boardClick(board, 40, 30));
    const fs::path file = projects / "trail" / "circuit" / "circuit.yml";
    auto resistors = [&] {
        const std::string saved = ostrel_test::readFile(file);
        std::size_t count = 0;
        for (std::size_t at = saved.find("type_: Resistor"); at != std::string::npos;
             at = saved.find("type_: Resistor", at + 1)) {
            ++count;
        }
        return count;
    };
    ASSERT_TRUE(waitFor([&] { return resistors() == 2; })) << ostrel_test::readFile(file);
    shot("road-9-edited.png");
}

void Road::importACopy() {
    // A copy of the project, as a user makes one beside it, imported from the menu of the Projects header.
    fs::copy(projects / "trail", projects / "trail-copy", fs::copy_options::recursive);
    const std::string folder = (projects / "trail-copy").string();
    bool chosen = false;
    auto chooseTheFolder = [&] {
        QFileDialog* found = nullptr;
        if (!waitFor([&] { return (found = shown<QFileDialog>()) != nullptr; })) {
            return;
        }
        QPointer<QFileDialog> dialog(found);
        auto* entry = dialog->findChild<QLineEdit*>("fileNameEdit");
        if (entry != nullptr && waitFor([&] { return entry->isVisible(); })) {
            click(entry);
        }
        // Typed only once the field has the keyboard, its window active: until then the dialog puts the names it
        // picks out in the list for what was typed so far into the field, over the typing.
        if (entry != nullptr && waitFor([&] { return entry->hasFocus(); })) {
            key(entry, Qt::Key_A, Qt::ControlModifier);
            type(entry, folder);
            chosen = entry->text().toStdString() == folder;
            key(entry, Qt::Key_Return);
        }
        if (!waitFor([&] { return dialog.isNull() || !dialog->isVisible(); }, 5000) && dialog) {
            dialog->reject();
        }
    };
    TreeNode* header = toolkit.getExplorerTree().findNodeById({"root", "projects"});
    ASSERT_TRUE(header != nullptr && header->graphics);
    ASSERT_NO_FATAL_FAILURE(
        chooseFromMenu(static_cast<QWidget*>(header->graphics->getShowable()), "Import Project", chooseTheFolder));
    ASSERT_TRUE(waitFor([&] { return chosen; })) << "the folder could not be chosen";
    // The copy opens beside its original, on its own page.
    ASSERT_TRUE(waitFor([&] {
        return rowName(toolkit.getExplorerTree(), {"root", "projects", "trail-copy"});
    })) << "the copy is not listed";
    QtProjectTab* page = nullptr;
    ASSERT_TRUE(waitFor([&] {
        page = cachedTab<QtProjectTab>({"projects", "trail-copy"});
        return page != nullptr && page->buildButton->label->isVisible() && circuitsRead(*page);
    })) << "the copy's page did not show";
    EXPECT_EQ(page->analogOutValue->label->text().toStdString(), "1/32 ");
    shot("road-10-imported.png");
}

void Road::openTheCopysCircuit() {
    QtCircuitTab* tab = openCircuit("trail-copy");
    ASSERT_NE(tab, nullptr);
    // The copy's circuit is the edited one: its check finds the new resistor, which nothing is wired to yet.
    click(static_cast<QWidget*>(tab->getToolBarController()->item(circuit_toolbar::Verify).getShowable()));
    const std::string saved = ostrel_test::readFile(projects / "trail-copy" / "circuit" / "circuit.yml");
    // A line "R<n> pin <k> is unconnected." names it.
    std::string found;
    ASSERT_TRUE(waitFor([&] {
        for (QLabel* label : window.findChildren<QLabel*>()) {
            const std::string text = label->text().toStdString();
            const std::size_t pin = text.find(" pin ");
            const std::string end = " is unconnected.";
            if (label->isVisible() && text.rfind("R", 0) == 0 && pin != std::string::npos && text.size() > end.size() &&
                text.compare(text.size() - end.size(), end.size(), end) == 0) {
                found = text.substr(0, pin);
                return true;
            }
        }
        return false;
    })) << "the check did not report the new resistor";
    EXPECT_NE(saved.find("Name: " + found + "\n"), std::string::npos) << found << " is not in the copy";
    shot("road-11-copy.png");
}

class RoadTest : public BuildingStudioTest {};

TEST_F(RoadTest, FromANewProjectToItsRecordedLogThenThroughItsRenameAndAnImportedCopy) {
    std::string argument = "ostrel-studio";
    char* argv[] = {argument.data(), nullptr};
    std::vector<std::string> messages;
    std::vector<std::string> screenshots;
    const int code = runStudio(1, argv, [&](Builder& builder, QtUIBuilder& toolkit) {
        QTimer::singleShot(0, &toolkit.getMainWindow(), [&] {
            Road road(builder, toolkit, service, projects.path());
            road.watchMessages();
            // The size a user gives the window to draw in, as far as the screen has room for it.
            fitToScreen(toolkit.getMainWindow(), QSize(1600, 1000));
            // Each step stops the road at its first failed check; the window closes all the same.
            for (void (Road::*step)() :
                 {&Road::createProject, &Road::drawCircuit, &Road::build, &Road::prepareLogSetupAndMonitor,
                  &Road::loadOntoUnit, &Road::runWatchAndRecord, &Road::readTheLog, &Road::renameTheLoadedProject,
                  &Road::runAgain, &Road::editTheCircuit, &Road::importACopy, &Road::openTheCopysCircuit}) {
                (road.*step)();
                if (testing::Test::HasFatalFailure()) {
                    break;
                }
            }
            messages = road.messages;
            screenshots = road.screenshots;
            toolkit.getMainWindow().close();
        });
    });
    EXPECT_EQ(code, 0);
    EXPECT_TRUE(messages.empty()) << "the studio told the user: " << testing::PrintToString(messages);
    for (const std::string& file : screenshots) {
        EXPECT_GT(QImage(QString::fromStdString(file)).width(), 0) << file;
    }
}

} // namespace
