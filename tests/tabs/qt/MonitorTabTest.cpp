#include "tabs/qt/monitor/QtMonitorTab.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QPointer>
#include <QRect>
#include <QSize>
#include <QTest>
#include <QWidget>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "app/tabs/ResourceTabController.h"
#include "editor/DesignClipboard.h"
#include "editor/qt/BoardTestSupport.h"
#include "editor/qt/DashboardParts.h"
#include "model/catalogue/MonitorItemsSpec.h"
#include "model/files/designs/StudioMonitorParser.h"
#include "model/files/designs/StudioMonitorSerializer.h"
#include "model/resources/Monitor.h"
#include "support/AppCoreHarness.h"
#include "tabs/qt/monitor/MonitorItemPainters.h"
#include "widgets/qt/ThemedClockManager.h"
#include "widgets/qt/dialogs/QtMessageWindow.h"

namespace {

namespace fs = std::filesystem;
using board_test::WindowInput;
using Button = MonitorToolBarController::Button;
using ostrel_test::ThemedClockManager;

// A dashboard file in a project folder, opened through the project service and saved back through the tab
// controller, as the studio does.
class MonitorTabTest : public testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(board_test::parkPointer()); }

    DesignItem item(MonitorItemsSpec::ID kind, const std::string& name, const std::string& signal, double x, double y) {
        DesignItem made = *core.monitorFactory.createItem(static_cast<unsigned>(kind));
        made.attributes["Name"] = name;
        made.attributes["Signal"] = signal;
        made.x = x;
        made.y = y;
        return made;
    }

    void writeDashboard(const std::vector<DesignItem>& items) {
        Monitor monitor;
        for (const DesignItem& placed : items) {
            monitor.items[placed.attributes.at("Name")] = placed;
        }
        const std::vector<char> bytes = StudioMonitorSerializer().serialize(monitor);
        ostrel_test::writeFile(file(), std::string(bytes.begin(), bytes.end()));
        ASSERT_TRUE(core.openProject("demo"));
    }

    fs::path file() const { return core.dir / "demo" / "monitor" / "dash.yml"; }
    std::string fileText() const { return ostrel_test::readFile(file()); }

    // The dashboard as it stands on disk.
    std::unique_ptr<Monitor> reread() {
        std::ifstream stream(file(), std::ios::binary);
        std::unique_ptr<Resource> parsed = StudioMonitorParser(&core.monitorFactory)
                                               .read(stream, static_cast<std::uint64_t>(fs::file_size(file())))
                                               .take();
        return std::unique_ptr<Monitor>(dynamic_cast<Monitor*>(parsed.release()));
    }

    // Opens the dashboard in its tab, on screen.
    void open() {
        std::unique_ptr<ResourceDTO> resource =
            core.projectService.loadResource({"projects", "demo", "monitor", "dash"});
        ASSERT_TRUE(resource && resource->resource);
        tab = std::make_unique<QtMonitorTab>(
            std::make_unique<ResourceTabController>(core.projectService, core.navigation, core.accessories, core.saves),
            &assets, std::move(resource), clipboard, &core.accessories, core.monitorFactory);
        ASSERT_NO_FATAL_FAILURE(board_test::showWithPointerParked(*root(), QSize(1200, 800)));
    }

    QWidget* root() const { return static_cast<QWidget*>(tab->getShowable()); }

    // The lit buttons; each button's picture says whether it is lit.
    std::vector<Button> lit() const {
        std::vector<Button> on;
        for (std::size_t i = 0; i < MonitorToolBarController::kButtonCount; ++i) {
            QtToolBarItem& button = tab->getToolBarController()->item(static_cast<Button>(i));
            const std::string icon = button.button->getIcon();
            EXPECT_EQ(icon.substr(icon.size() - 5), button.isActive() ? "_blue" : "_gray");
            if (button.isActive()) {
                on.push_back(static_cast<Button>(i));
            }
        }
        return on;
    }

    void press(Button button) {
        QTest::mouseClick(static_cast<QWidget*>(tab->getToolBarController()->item(button).getShowable()),
                          Qt::LeftButton);
    }

    // Puts the real pointer on a point of the root widget: the board reads its cursor from it.
    void pointAt(QPoint local) {
        ASSERT_TRUE(board_test::pointerTo(root()->mapToGlobal(local)));
        QApplication::processEvents();
    }

    // The painter of the placed widget of that name.
    FrameWidgetPainter* painterOf(const std::string& name) const {
        WidgetBase* widget = tab->getGraphics()->getWidgetByName(name);
        return widget != nullptr ? dynamic_cast<FrameWidgetPainter*>(widget->painter.get()) : nullptr;
    }

    // The board hands its input to the editor on the next turn of the event loop, where the pointer is read.
    void press(WindowInput& input, QPoint at) {
        input.press(at);
        assets.advance(0);
    }
    void release(WindowInput& input, QPoint at) {
        input.release(at);
        assets.advance(0);
    }
    void moveTo(WindowInput& input, QPoint at) {
        pointAt(at);
        input.move(at);
        assets.advance(0);
    }

    QPoint centreOf(QWidget* widget) const { return widget->mapTo(root(), widget->rect().center()); }

    // The preview a single-signal painter shows; null for other painters.
    static DashboardSignalWidget* previewOf(FrameWidgetPainter* painter) {
        if (auto* p = dynamic_cast<DigitalMeasurementPainter*>(painter)) {
            return p->preview();
        }
        if (auto* p = dynamic_cast<DigitalActuatorPainter*>(painter)) {
            return p->preview();
        }
        if (auto* p = dynamic_cast<AnalogMeasurementPainter*>(painter)) {
            return p->preview();
        }
        if (auto* p = dynamic_cast<AnalogActuatorPainter*>(painter)) {
            return p->preview();
        }
        return nullptr;
    }

    static std::string describe(const QRect& r) {
        return std::to_string(r.width()) + "x" + std::to_string(r.height()) + " at (" + std::to_string(r.x()) + ", " +
               std::to_string(r.y()) + ")";
    }

    ostrel_test::AppCoreHarness core;
    ThemedClockManager assets;
    DesignClipboard clipboard;
    std::unique_ptr<QtMonitorTab> tab;
};

TEST_F(MonitorTabTest, OpeningShowsEveryWidgetAsAPreviewInItsFrameAndSavesNothing) {
    writeDashboard({item(MonitorItemsSpec::DigitalMeasurement, "DM1", "door_open", 20, 10),
                    item(MonitorItemsSpec::DigitalActuator, "DA1", "enable", 20, 25),
                    item(MonitorItemsSpec::AnalogMeasurement, "AM1", "voltage", 60, 10),
                    item(MonitorItemsSpec::AnalogActuator, "AA1", "speed_ref", 60, 25),
                    item(MonitorItemsSpec::Plot, "P1", "speed", 45, 60)});
    const std::string before = fileText();
    open();

    EXPECT_EQ(tab->getGraphics()->getWidgets().size(), 5u);
    EXPECT_EQ(tab->getEditor()->getHistory().entryCount(), 1u);
    EXPECT_EQ(fileText(), before);

    auto* measured = dynamic_cast<DigitalMeasurementPainter*>(painterOf("DM1"));
    auto* toggled = dynamic_cast<DigitalActuatorPainter*>(painterOf("DA1"));
    auto* bar = dynamic_cast<AnalogMeasurementPainter*>(painterOf("AM1"));
    auto* knob = dynamic_cast<AnalogActuatorPainter*>(painterOf("AA1"));
    auto* plot = dynamic_cast<MonitorPlotWidgetPainter*>(painterOf("P1"));
    ASSERT_TRUE(measured && toggled && bar && knob && plot);
    EXPECT_EQ(measured->preview()->nameLabel()->text(), "door_open");
    EXPECT_EQ(toggled->preview()->nameLabel()->text(), "enable");
    EXPECT_EQ(bar->preview()->nameLabel()->text(), "voltage");
    EXPECT_EQ(knob->preview()->nameLabel()->text(), "speed_ref");
    EXPECT_EQ(plot->preview()->titleLabel()->text(), "...");

    // Each frame stands on the board, centred on its item, and shows its preview.
    const double mPx = assets.getmPx();
    for (const char* name : {"DM1", "DA1", "AM1", "AA1", "P1"}) {
        FrameWidgetPainter* painter = painterOf(name);
        const DesignItem& placed = tab->getGraphics()->getWidgetByName(name)->item;
        EXPECT_EQ(painter->getBoundary()->parentWidget(), tab->getBoard()->getScrollArea()) << name;
        EXPECT_TRUE(painter->getBoundary()->isVisible()) << name;
        const QRect frame = painter->getBoundary()->geometry();
        EXPECT_NEAR((frame.x() + frame.width() / 2.0) / mPx, placed.x, 1.0 / mPx) << name;
        EXPECT_NEAR((frame.y() + frame.height() / 2.0) / mPx, placed.y, 1.0 / mPx) << name;
        EXPECT_TRUE(painter->getBoundary()->geometry().intersects(tab->getBoard()->rect())) << name;
    }
    EXPECT_TRUE(measured->preview()->container()->isVisible());
    EXPECT_TRUE(plot->preview()->plotWidget()->isVisible());
}

TEST_F(MonitorTabTest, TheToolBarShowsTheKindBeingPlaced) {
    writeDashboard({});
    const std::string before = fileText();
    open();
    EXPECT_EQ(tab->getEditor()->getState().mode, 0);
    EXPECT_NE(tab->getEditor()->getCurrentController(), nullptr);
    EXPECT_TRUE(lit().empty());

    struct Step {
        Button pressed;
        EditorState state;
        std::vector<Button> lit;
    };
    const std::vector<Step> steps = {
        {Button::PLOT, {1, 4}, {Button::PLOT}},
        {Button::PLOT, {0, 0}, {}}, // pressed again: back to moving
        {Button::ANALOG_ACTUATOR, {1, 3}, {Button::ANALOG_ACTUATOR}},
        {Button::ANALOG_MEASUREMENT, {1, 2}, {Button::ANALOG_MEASUREMENT}}, // the old one goes off
        {Button::DIGITAL_MEASUREMENT, {1, 0}, {Button::DIGITAL_MEASUREMENT}},
        {Button::DIGITAL_ACTUATOR, {1, 1}, {Button::DIGITAL_ACTUATOR}},
    };
    for (const Step& step : steps) {
        press(step.pressed);
        EXPECT_EQ(tab->getEditor()->getState().mode, step.state.mode) << step.pressed;
        EXPECT_EQ(tab->getEditor()->getState().itemIndex, step.state.itemIndex) << step.pressed;
        EXPECT_EQ(lit(), step.lit) << step.pressed;
    }

    // Escape on the tab leaves the placing; states the bar has no button for light nothing.
    QTest::keyClick(root(), Qt::Key_Escape);
    EXPECT_EQ(tab->getEditor()->getState().mode, 0);
    EXPECT_TRUE(lit().empty());
    tab->getEditor()->setState({1, 5});
    EXPECT_TRUE(lit().empty());
    tab->getEditor()->setState({0, 0});
    EXPECT_TRUE(core.accessories.messages.empty());
    EXPECT_EQ(fileText(), before);
}

TEST_F(MonitorTabTest, AWidgetPlacedFromTheToolBarAndMovedIsSavedToTheFile) {
    writeDashboard({item(MonitorItemsSpec::DigitalMeasurement, "DM1", "door_open", 20, 10)});
    open();
    WindowInput input(root());
    const double mPx = assets.getmPx();
    auto* canvas = tab->getBoard()->getCanvas();

    // Place an analog measurement on empty board: one left press places it and returns to moving.
    press(Button::ANALOG_MEASUREMENT);
    const QPoint spot = canvas->mapTo(root(), QPoint(static_cast<int>(60 * mPx), static_cast<int>(40 * mPx)));
    pointAt(spot);
    press(input, spot);
    release(input, spot);

    EXPECT_EQ(tab->getEditor()->getState().mode, 0);
    EXPECT_TRUE(lit().empty());

    std::unique_ptr<Monitor> saved = reread();
    ASSERT_TRUE(saved);
    ASSERT_EQ(saved->items.size(), 2u);
    std::string placedName;
    for (const auto& [name, placed] : saved->items) {
        if (placed.spec.typeName == "AnalogMeasurement") {
            placedName = name;
            EXPECT_EQ(placed.x, 60.0);
            EXPECT_EQ(placed.y, 40.0);
        }
    }
    ASSERT_FALSE(placedName.empty());
    ASSERT_NE(painterOf(placedName), nullptr);
    EXPECT_NE(dynamic_cast<AnalogMeasurementPainter*>(painterOf(placedName)), nullptr) << "drawn with its preview";

    // Drag it 10 units right and 5 down by its frame.
    const QPoint grab = centreOf(painterOf(placedName)->getContent());
    const QPoint dropped = grab + QPoint(static_cast<int>(10 * mPx), static_cast<int>(5 * mPx));
    moveTo(input, grab);
    press(input, grab);
    for (int step = 1; step <= 4; ++step) {
        moveTo(input, grab + (dropped - grab) * step / 4);
    }
    release(input, dropped);

    saved = reread();
    ASSERT_TRUE(saved);
    ASSERT_EQ(saved->items.count(placedName), 1u);
    EXPECT_EQ(saved->items.at(placedName).x, 70.0);
    EXPECT_EQ(saved->items.at(placedName).y, 45.0);
    EXPECT_EQ(saved->items.at("DM1").x, 20.0) << "the other widget stays";
    EXPECT_EQ(saved->items.at("DM1").attributes.at("Signal"), "door_open");
    EXPECT_TRUE(core.accessories.messages.empty());

    // Undo goes back to the placed position and writes that too.
    QTest::keyClick(root(), Qt::Key_Z, Qt::ControlModifier);
    saved = reread();
    ASSERT_TRUE(saved);
    EXPECT_EQ(saved->items.at(placedName).x, 60.0);
}

// The frame's and the title's rectangles, and whether each lies wholly on the board's canvas.
struct OnBoard {
    QRect frame;
    QRect title;
    QRect board;
    bool frameOn() const { return board.contains(frame); }
    bool titleOn() const { return board.contains(title); }
};

// Placed by a click near each edge and corner of the board, a widget of any kind lies wholly on it, its title
// included, and is saved where it shows; a widget placed on the board away from the edges stays where it was clicked.
TEST_F(MonitorTabTest, AWidgetPlacedNearAnEdgeLiesWhollyOnTheBoard) {
    writeDashboard({});
    open();
    WindowInput input(root());
    const double mPx = assets.getmPx();
    QWidget* canvas = tab->getBoard()->getCanvas();
    const int width = canvas->width();
    const int height = canvas->height();
    const int unit = static_cast<int>(mPx);

    struct Case {
        const char* where;
        Button kind;
        QPoint at; // in the canvas, in pixels
    };
    const std::vector<Case> cases{
        {"top", Button::ANALOG_MEASUREMENT, {width / 2, unit / 2}},
        {"left", Button::DIGITAL_MEASUREMENT, {unit / 2, height / 2}},
        {"right", Button::ANALOG_ACTUATOR, {width - unit / 2, height / 2}},
        {"bottom", Button::DIGITAL_ACTUATOR, {width / 2, height - unit / 2}},
        {"top left corner", Button::PLOT, {unit / 2, unit / 2}},
        {"bottom right corner", Button::PLOT, {width - unit / 2, height - unit / 2}},
        {"away from the edges", Button::PLOT, {width / 2, height / 2}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.where);
        press(c.kind);
        const QPoint spot = canvas->mapTo(root(), c.at);
        pointAt(spot);
        press(input, spot);
        release(input, spot);

        std::unique_ptr<Monitor> saved = reread();
        ASSERT_TRUE(saved);
        ASSERT_EQ(saved->items.size(), 1u);
        const auto& [name, placed] = *saved->items.begin();
        FrameWidgetPainter* painter = painterOf(name);
        ASSERT_NE(painter, nullptr);
        QLabel* title = nullptr;
        if (auto* plot = dynamic_cast<MonitorPlotWidgetPainter*>(painter)) {
            title = plot->preview()->titleLabel();
        } else if (auto* single = previewOf(painter)) {
            title = single->nameLabel();
        }
        ASSERT_NE(title, nullptr);
        ASSERT_TRUE(title->isVisible());
        const auto inRoot = [&](QWidget* widget) { return QRect(widget->mapTo(root(), QPoint(0, 0)), widget->size()); };
        const OnBoard shown{inRoot(painter->getBoundary()), inRoot(title), inRoot(canvas)};
        EXPECT_TRUE(shown.frameOn()) << "frame " << describe(shown.frame) << " on " << describe(shown.board);
        EXPECT_TRUE(shown.titleOn()) << "title " << describe(shown.title) << " on " << describe(shown.board);
        // Saved as shown: wholly within the board, on the grid.
        const double halfWidth = placed.spec.width / 2.0;
        const double halfHeight = placed.spec.height / 2.0;
        EXPECT_GE(placed.x - halfWidth, 0.0);
        EXPECT_GE(placed.y - halfHeight, 0.0);
        EXPECT_LE((placed.x + halfWidth) * mPx, width);
        EXPECT_LE((placed.y + halfHeight) * mPx, height);
        EXPECT_EQ(placed.x, std::round(placed.x));
        EXPECT_EQ(placed.y, std::round(placed.y));
        if (std::string(c.where) == "away from the edges") {
            EXPECT_EQ(placed.x, std::round(c.at.x() / mPx));
            EXPECT_EQ(placed.y, std::round(c.at.y() / mPx));
        }
        // Taken back, so that the next case places on an empty board.
        QTest::keyClick(root(), Qt::Key_Z, Qt::ControlModifier);
        ASSERT_TRUE(tab->getGraphics()->getWidgets().empty());
    }
    EXPECT_TRUE(core.accessories.messages.empty());
}

// Dragged past the board's edges, a widget stops at them; a resize stops its side at the edge; a paste at the pointer
// near an edge lies wholly on the board.
TEST_F(MonitorTabTest, AWidgetDraggedOrResizedPastAnEdgeStopsAtIt) {
    writeDashboard({item(MonitorItemsSpec::AnalogMeasurement, "AM1", "voltage", 40, 20),
                    item(MonitorItemsSpec::Plot, "P1", "speed", 60, 18)});
    open();
    WindowInput input(root());
    const double mPx = assets.getmPx();
    const auto drag = [&](QPoint from, QPoint to) {
        moveTo(input, from);
        press(input, from);
        for (int step = 1; step <= 4; ++step) {
            moveTo(input, from + (to - from) * step / 4);
        }
        release(input, to);
    };
    const auto units = [mPx](int x, int y) { return QPoint(static_cast<int>(x * mPx), static_cast<int>(y * mPx)); };

    // Up and to the left, by more than it has room for.
    const QPoint grab = centreOf(painterOf("AM1")->getContent());
    drag(grab, grab - units(30, 18));
    std::unique_ptr<Monitor> saved = reread();
    ASSERT_TRUE(saved);
    EXPECT_EQ(saved->items.at("AM1").x, 15.0);
    EXPECT_EQ(saved->items.at("AM1").y, 5.0);
    EXPECT_EQ(painterOf("AM1")->getBoundary()->x(), 0);
    EXPECT_EQ(painterOf("AM1")->getBoundary()->y(), 0);

    // The plot selected, its top marker dragged above the board: its top edge stops at the board's.
    const QPoint plot = centreOf(painterOf("P1")->getContent());
    moveTo(input, plot);
    press(input, plot);
    release(input, plot);
    ResizeMarker* topMarker = tab->getBoard()->getResizeMarkers()[1];
    ASSERT_TRUE(topMarker->isVisible());
    drag(centreOf(topMarker), centreOf(topMarker) - units(0, 6));
    saved = reread();
    ASSERT_TRUE(saved);
    const DesignItem& resized = saved->items.at("P1");
    EXPECT_EQ(resized.y - resized.spec.height / 2.0, 0.0) << resized.y << " " << resized.spec.height;
    EXPECT_EQ(resized.y + resized.spec.height / 2.0, 34.0) << "the bottom edge stays";
    EXPECT_EQ(painterOf("P1")->getBoundary()->y(), 0);

    // Copied, and pasted at the pointer in the board's bottom right corner: the copy lies wholly on the board there.
    const QPoint measured = centreOf(painterOf("AM1")->getContent());
    moveTo(input, measured);
    press(input, measured);
    release(input, measured);
    QTest::keyClick(root(), Qt::Key_C, Qt::ControlModifier);
    QWidget* canvas = tab->getBoard()->getCanvas();
    pointAt(canvas->mapTo(root(), QPoint(canvas->width() - 2, canvas->height() - 2)));
    QTest::keyClick(root(), Qt::Key_V, Qt::ControlModifier);
    saved = reread();
    ASSERT_TRUE(saved);
    ASSERT_EQ(saved->items.size(), 3u);
    for (const auto& [name, placed] : saved->items) {
        if (name == "AM1" || name == "P1") {
            continue;
        }
        EXPECT_EQ(placed.x + 15.0, std::floor(canvas->width() / mPx)) << name;
        EXPECT_EQ(placed.y + 5.0, std::floor(canvas->height() / mPx)) << name;
        const QRect frame(painterOf(name)->getBoundary()->mapTo(root(), QPoint(0, 0)),
                          painterOf(name)->getBoundary()->size());
        EXPECT_TRUE(QRect(canvas->mapTo(root(), QPoint(0, 0)), canvas->size()).contains(frame)) << describe(frame);
    }
    EXPECT_TRUE(core.accessories.messages.empty());
}

// A message opens while a widget's frame is held: the release goes to the message, not to the board. Moving over the
// board afterwards, with no button down, drags nothing and saves nothing.
TEST_F(MonitorTabTest, AWindowOpenedMidDragTakesTheReleaseAndTheNextMoveDragsNothing) {
    writeDashboard({item(MonitorItemsSpec::DigitalMeasurement, "DM1", "door_open", 20, 10)});
    open();
    root()->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(root()));
    const std::string before = fileText();
    const double mPx = assets.getmPx();
    WindowInput input(root());
    const QPoint grab = centreOf(painterOf("DM1")->getContent());
    moveTo(input, grab);
    press(input, grab);

    QPointer<QMessageBox> box = showQtMessage(MessageKind::Error, "Cannot save", "The file is read-only.");
    ASSERT_TRUE(QTest::qWaitForWindowExposed(box));
    box->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(box));
    input.release(grab);
    QTest::mouseClick(box->button(QMessageBox::Ok), Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return box.isNull() || !box->isVisible(); }, 10000));
    root()->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(root()));
    assets.advance(0);

    for (int step = 1; step <= 3; ++step) {
        moveTo(input, grab + QPoint(static_cast<int>(4 * step * mPx), static_cast<int>(2 * step * mPx)));
    }
    const DesignItem& placed = tab->getGraphics()->getWidgetByName("DM1")->item;
    EXPECT_EQ(placed.x, 20.0);
    EXPECT_EQ(placed.y, 10.0);
    EXPECT_EQ(fileText(), before);
}

// Counts the mouse buttons that reach the widgets it watches.
class ButtonCounter : public QObject {
public:
    bool eventFilter(QObject* watched, QEvent* event) override {
        const QEvent::Type type = event->type();
        if (type == QEvent::MouseButtonPress || type == QEvent::MouseButtonRelease ||
            type == QEvent::MouseButtonDblClick) {
            ++count;
        }
        return QObject::eventFilter(watched, event);
    }
    int count = 0;
};

TEST_F(MonitorTabTest, PreviewControlsAreInert) {
    writeDashboard({item(MonitorItemsSpec::DigitalActuator, "DA1", "enable", 20, 10),
                    item(MonitorItemsSpec::AnalogActuator, "AA1", "speed_ref", 20, 30)});
    open();
    const std::string before = fileText();

    // Clicks right on the switch and on the value of the knob, each taken from the preview shown at that moment
    // (every paint makes new previews): the buttons reach the frames, never the controls.
    WindowInput input(root());
    ButtonCounter reached;
    const auto clickOn = [&](QWidget* control) {
        ASSERT_NE(control, nullptr);
        ASSERT_TRUE(control->isVisible());
        control->installEventFilter(&reached);
        const QPoint at = centreOf(control);
        moveTo(input, at);
        press(input, at);
        release(input, at);
    };
    auto* toggled = dynamic_cast<DigitalActuatorPainter*>(painterOf("DA1"));
    ASSERT_NE(toggled, nullptr);
    ASSERT_NO_FATAL_FAILURE(clickOn(toggled->preview()->switchButton().label));
    auto* knob = dynamic_cast<AnalogActuatorPainter*>(painterOf("AA1"));
    ASSERT_NE(knob, nullptr);
    ASSERT_NO_FATAL_FAILURE(clickOn(knob->preview()->valueEditor().label.data()));
    EXPECT_EQ(reached.count, 0);

    // The clicks selected widgets, nothing more: the file is as it was.
    EXPECT_EQ(fileText(), before);
    EXPECT_TRUE(tab->getMoveController().isWidgetSelected("AA1"));
}

TEST_F(MonitorTabTest, TheRootWidgetGoingFirstTakesTheEditingStackWithIt) {
    writeDashboard({item(MonitorItemsSpec::Plot, "P1", "speed", 30, 30)});
    open();
    delete root();
    EXPECT_EQ(tab->getShowable(), nullptr);
    EXPECT_EQ(tab->getEditor(), nullptr);
    tab->loaded();
    tab.reset();
}

} // namespace
