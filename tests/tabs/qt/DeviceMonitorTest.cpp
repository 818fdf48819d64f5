#include "app/DefaultDeviceScreenControllerFactory.h"
#include "app/tabs/DeviceTabController.h"
#include "core/NumberText.h"
#include "dashboard/qt/AnalogWidgets.h"
#include "dashboard/qt/DigitalWidgets.h"
#include "dashboard/qt/MonitorPlotWidget.h"
#include "device/DeviceBench.h"
#include "model/catalogue/MonitorItemsSpec.h"
#include "model/factories/MonitorItemFactory.h"
#include "model/resources/ApplicationConfig.h"
#include "model/resources/Monitor.h"
#include "model/signals/SignalBuffers.h"
#include "support/NullAccessoryBuilder.h"
#include "support/qt/QtDecimalCommaLocale.h"
#include "tabs/qt/DeviceScreenTestSupport.h"
#include "tabs/qt/device/QtDeviceConfigurationScreen.h"
#include "tabs/qt/device/QtDeviceMonitorScreen.h"
#include "tabs/qt/device/QtDeviceMonitorView.h"
#include "tabs/qt/device/QtDeviceTab.h"
#include "tabs/qt/device/QtHighlightPicker.h"
#include "ui/UIGraphicsAccesoryBuilder.h"
#include "ui/device/DeviceMonitorScreenControllerBase.h"
#include "waveviewer/qt/SteppedAssets.h"
#include "widgets/qt/LightThemeManager.h"
#include "widgets/qt/ShownToolTip.h"
#include "widgets/qt/ThemedClockManager.h"
#include "widgets/qt/widgets/QtSelectorWidget.h"
#include "widgets/qt/widgets/QtTextButtonWidget.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QScrollArea>
#include <QTest>
#include <QToolTip>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <QWidget>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

using ostrel_test::lightTheme;
using tabs_test::ManualClock;
using tabs_test::shown;
using MonitorState = DeviceMonitorScreenBase::MonitorScreenState;
using waveviewer_test::SteppedAssets;

namespace {

class RecordingMonitorController : public DeviceMonitorScreenControllerBase {
public:
    void setScreen(DeviceMonitorScreenBase*) override {}
    void updateState() override { calls.push_back("state"); }
    void updateGraphics() override { calls.push_back("graphics"); }
    void selectMonitor(const std::string& monitor) override { calls.push_back("select " + monitor); }
    void setViewNames(std::vector<std::string> signalNames, std::vector<std::string> bufferNames) override {
        calls.push_back("names");
        signals = std::move(signalNames);
        buffers = std::move(bufferNames);
    }
    void writeSignal(const std::string& signal, double value) override { writes.push_back({signal, value}); }

    long count(const std::string& call) const { return std::count(calls.begin(), calls.end(), call); }

    std::vector<std::string> calls;
    std::vector<std::string> signals;
    std::vector<std::string> buffers;
    std::vector<std::pair<std::string, double>> writes;
};

struct Placed {
    std::string kind;
    std::string name;
    std::string signal;
    std::unordered_map<std::string, std::string> attributes;
    double x = 50.0;
    double y = 50.0;
};

Monitor monitorOf(const std::vector<Placed>& placed) {
    static MonitorItemsSpec catalogue;
    static MonitorItemFactory factory{&catalogue};
    Monitor monitor;
    for (const Placed& entry : placed) {
        std::unique_ptr<DesignItem> item = factory.createItem(entry.kind);
        EXPECT_NE(item, nullptr) << entry.kind;
        item->attributes["Name"] = entry.name;
        item->attributes["Signal"] = entry.signal;
        for (const auto& [key, value] : entry.attributes) {
            item->attributes[key] = value;
        }
        item->x = entry.x;
        item->y = entry.y;
        monitor.items[entry.name] = *item;
    }
    return monitor;
}

std::vector<std::string> sorted(std::vector<std::string> names) {
    std::sort(names.begin(), names.end());
    return names;
}

} // namespace

TEST(DeviceMonitorScreenTest, TheRefreshRunsEvery50msWhileShownAndNeverAfterHidingOrDestruction) {
    SteppedAssets assets;
    RecordingMonitorController controller;
    auto screen = std::make_unique<QtDeviceMonitorScreen>(controller, assets);
    EXPECT_FALSE(screen->getState().enabled);
    EXPECT_TRUE(screen->getState().monitors.empty());
    EXPECT_EQ(screen->monitorView, nullptr);

    screen->loaded();
    EXPECT_EQ(controller.calls, (std::vector<std::string>{"state", "graphics"}));
    ASSERT_EQ(assets.pending.size(), 1u);
    EXPECT_EQ(assets.delays.back(), 50);
    assets.step();
    assets.step();
    EXPECT_EQ(controller.count("graphics"), 3);
    EXPECT_EQ(assets.pending.size(), 1u);

    // Hidden: the armed tick finds the screen idle and is not re-armed.
    screen->unload();
    assets.step();
    EXPECT_EQ(controller.count("graphics"), 3);
    EXPECT_TRUE(assets.pending.empty());

    // Hidden and shown again within one period: the older tick ends, one chain of ticks goes on.
    screen->unload();
    screen->loaded();
    screen->unload();
    screen->loaded();
    controller.calls.clear();
    for (int i = 0; i < 3; ++i) {
        assets.step();
    }
    EXPECT_EQ(controller.count("graphics"), 3);
    EXPECT_EQ(assets.pending.size(), 1u);

    // Destroyed with a tick armed: the tick runs nothing.
    screen.reset();
    controller.calls.clear();
    assets.step();
    EXPECT_TRUE(controller.calls.empty());
}

TEST(DeviceMonitorScreenTest, ADestroyedScreenIsNotReachedByItsPendingTickOnTheRealTimer) {
    RecordingMonitorController controller;
    auto screen = std::make_unique<QtDeviceMonitorScreen>(controller, lightTheme());
    screen->loaded();
    screen.reset();
    controller.calls.clear();
    // A later call on the same timer marks the moment the screen's tick would have run.
    bool passed = false;
    LifetimeGuard marker;
    lightTheme().executeAfter(120, marker, [&] { passed = true; });
    while (!passed) {
        QApplication::processEvents(QEventLoop::WaitForMoreEvents, 10);
    }
    EXPECT_TRUE(controller.calls.empty());
}

TEST(DeviceMonitorScreenTest, StatesDriveTheSelectorAndTheView) {
    SteppedAssets assets;
    RecordingMonitorController controller;
    QtDeviceMonitorScreen screen(controller, assets);
    std::unique_ptr<QWidget> page(static_cast<QWidget*>(screen.getShowable()));
    screen.monitorView.reset();
    // The root owns everything; the screen deletes it itself.
    page.release();

    MonitorState state;
    state.enabled = true;
    state.monitors = {"A", "B"};
    state.monitor = "B";
    state.monitorData =
        monitorOf({{"AnalogMeasurement", "m", "Vout", {}}, {"Plot", "p1", "Ramp", {}}, {"Plot", "p2", "Ramp", {}}});
    state.reload = true;
    screen.setState(state);
    EXPECT_TRUE(screen.monitorSelector->enabled);
    EXPECT_EQ(screen.monitorSelector->getValueList(), state.monitors);
    EXPECT_EQ(screen.monitorSelector->getValue(), "B");
    ASSERT_NE(screen.monitorView, nullptr);
    DeviceMonitorViewBase* first = screen.monitorView.get();
    EXPECT_EQ(controller.signals, (std::vector<std::string>{"Vout"}));
    EXPECT_EQ(sorted(controller.buffers), (std::vector<std::string>{"p1", "p2"}));
    EXPECT_EQ(screen.getState().monitor, "B");

    // No monitors: the selector is off and the view hidden but kept; back without a reload, it stays hidden.
    MonitorState none;
    screen.setState(none);
    EXPECT_FALSE(screen.monitorSelector->enabled);
    EXPECT_EQ(screen.monitorView.get(), first);
    EXPECT_FALSE(shown(*screen.monitorView));
    MonitorState back = state;
    back.reload = false;
    screen.setState(back);
    EXPECT_TRUE(screen.monitorSelector->enabled);
    EXPECT_EQ(screen.monitorView.get(), first);
    EXPECT_FALSE(shown(*screen.monitorView));

    // Reload builds a new view, shown, and hands its names over; the old one leaves the holder and goes.
    QPointer<QWidget> firstArea = static_cast<QWidget*>(first->getShowable());
    MonitorState other = state;
    other.monitorData = monitorOf({{"DigitalActuator", "d", "Pulse", {}}});
    controller.calls.clear();
    screen.setState(other);
    EXPECT_NE(screen.monitorView.get(), first);
    EXPECT_TRUE(shown(*screen.monitorView));
    EXPECT_TRUE(firstArea.isNull());
    EXPECT_EQ(controller.calls, (std::vector<std::string>{"names"}));
    EXPECT_EQ(controller.signals, (std::vector<std::string>{"Pulse"}));
    EXPECT_TRUE(controller.buffers.empty());
    EXPECT_EQ(screen.viewHolderLayout->count(), 1);

    // The user's choice goes to the controller, which decides whether the view changes.
    controller.calls.clear();
    screen.monitorSelector->comboBox->setCurrentIndex(0);
    EXPECT_EQ(controller.calls, (std::vector<std::string>{"select A"}));
}

// A plot the editor kept on its board, at the board's bottom-right corner (the board's canvas is at least 800 x 600),
// shown on the Monitor screen in a window of the board's size: the selector row above leaves the view less room than
// the board had, and the wheel over the view scrolls to the plot's last row of pixels.
TEST(DeviceMonitorScreenTest, AWidgetAtTheBoardsCornerIsReachedByTheWheelBelowTheSelectorRow) {
    AssetManager& assets = lightTheme();
    RecordingMonitorController controller;
    QWidget window;
    auto* column = new QVBoxLayout(&window);
    column->setContentsMargins(0, 0, 0, 0);
    auto screen = std::make_unique<QtDeviceMonitorScreen>(controller, assets);
    auto* page = static_cast<QWidget*>(screen->getShowable());
    column->addWidget(page);
    page->show(); // as the tab's picker shows the chosen screen
    window.resize(800, 600);
    ASSERT_NO_FATAL_FAILURE(ostrel_test::showActive(window));

    const double mPx = assets.getmPx();
    Monitor monitor = monitorOf({{"Plot", "corner", "Ramp", {}}});
    DesignItem& corner = monitor.items.at("corner");
    corner.x = 800.0 / mPx - corner.spec.width / 2.0;
    corner.y = 600.0 / mPx - corner.spec.height / 2.0;
    MonitorState state;
    state.enabled = true;
    state.monitors = {"A"};
    state.monitor = "A";
    state.monitorData = monitor;
    state.reload = true;
    screen->setState(state);
    auto* view = dynamic_cast<QtDeviceMonitorView*>(screen->monitorView.get());
    ASSERT_NE(view, nullptr);
    QScrollArea& area = *view->scrollArea;
    QWidget* plot = view->plots.at("corner")->container();
    // Whether a pixel of the plot (its last row, at its left or right end) lies in the part of the view shown.
    const auto shown = [&](bool right) {
        QApplication::processEvents();
        const QPoint pixel(right ? plot->width() - 1 : 0, plot->height() - 1);
        return area.viewport()->rect().contains(plot->mapTo(area.viewport(), pixel));
    };
    ASSERT_TRUE(QTest::qWaitFor([&] { return area.isVisible() && plot->isVisible(); }, 30000));
    ASSERT_LT(area.viewport()->height(), 600) << "the screen shows all the board had";
    ASSERT_FALSE(shown(false));

    // Notches over the view where no widget is: the board's plain background leaves them to the scroll area's
    // viewport. Down to the plot's lowest label, then sideways (as a touchpad turns) to its right edge.
    const QPointF over(10, area.viewport()->height() / 2);
    ASSERT_EQ(area.viewport()->childAt(over.toPoint()), view->content.data());
    const auto turn = [&](QPoint delta) {
        QWheelEvent wheel(over, area.viewport()->mapToGlobal(over), QPoint(), delta, Qt::NoButton, Qt::NoModifier,
                          Qt::NoScrollPhase, false);
        QApplication::sendEvent(area.viewport(), &wheel);
    };
    for (int notch = 0; notch < 40 && !shown(false); ++notch) {
        turn(QPoint(0, -120));
    }
    EXPECT_TRUE(shown(false)) << "the wheel does not reach the plot's lowest label";
    for (int notch = 0; notch < 40 && !shown(true); ++notch) {
        turn(QPoint(-120, 0));
    }
    EXPECT_TRUE(shown(false) && shown(true)) << "the plot's last row is not reached whole";
    screen.reset();
}

namespace {

class MonitorViewTest : public testing::Test {
protected:
    // Placed in the holder, as the monitor screen places a view: the holder keeps its widgets.
    std::unique_ptr<QtDeviceMonitorView> build(Monitor& monitor) {
        auto view = std::make_unique<QtDeviceMonitorView>(monitor, controller, lightTheme(), clock.now());
        static_cast<QWidget*>(view->getShowable())->setParent(&holder);
        return view;
    }
    SingleSignalWidget& only(QtDeviceMonitorView& view, const std::string& signal, std::size_t index = 0) {
        return *view.lockables.at(signal).at(index)->widget;
    }

    QWidget holder;
    ManualClock clock;
    RecordingMonitorController controller;
};

} // namespace

TEST_F(MonitorViewTest, AWriteLocksOnlyItsWidgetForTwoSecondsAndAnEmptySignalNeitherWritesNorLocks) {
    Monitor monitor = monitorOf({{"AnalogActuator", "a1", "Gain", {{"Min/Max", "0/10"}}},
                                 {"AnalogMeasurement", "m1", "Gain", {{"Min/Max", "0/10"}}},
                                 {"AnalogActuator", "a2", "", {{"Min/Max", "0/10"}}}});
    auto view = build(monitor);
    EXPECT_EQ(view->getSignalNames().size(), 2u);
    ASSERT_EQ(view->lockables.at("Gain").size(), 2u);
    // Which of the two comes first follows the monitor's item order.
    auto* actuator = dynamic_cast<AnalogActuatorWidget*>(&only(*view, "Gain", 0));
    SingleSignalWidget* measurement = &only(*view, "Gain", 1);
    if (actuator == nullptr) {
        actuator = dynamic_cast<AnalogActuatorWidget*>(&only(*view, "Gain", 1));
        measurement = &only(*view, "Gain", 0);
    }
    ASSERT_NE(actuator, nullptr);

    actuator->setValue(3.0);
    actuator->updateEvent();
    EXPECT_EQ(controller.writes, (std::vector<std::pair<std::string, double>>{{"Gain", 3.0}}));

    clock.millis += 1900;
    view->setSignalValue("Gain", 1.0);
    EXPECT_DOUBLE_EQ(actuator->getValue(), 3.0);
    EXPECT_DOUBLE_EQ(measurement->getValue(), 1.0);

    // A second write restarts the lock.
    actuator->updateEvent();
    clock.millis += 1900;
    view->setSignalValue("Gain", 1.5);
    EXPECT_DOUBLE_EQ(actuator->getValue(), 3.0);
    clock.millis += 200;
    view->setSignalValue("Gain", 2.0);
    EXPECT_DOUBLE_EQ(actuator->getValue(), 2.0);
    view->setSignalValue("Gain", 2.5);
    EXPECT_DOUBLE_EQ(actuator->getValue(), 2.5);

    SingleSignalWidget& unbound = only(*view, "");
    unbound.setValue(4.0);
    unbound.updateEvent();
    EXPECT_EQ(controller.writes.size(), 2u);
    EXPECT_FALSE(view->lockables.at("").front()->locked);

    // Unknown names are ignored.
    TimedSignalBuffer buffer;
    view->setSignalValue("Nothing", 1.0);
    view->setSignalBuffer("Nothing", buffer);
}

TEST_F(MonitorViewTest, LimitsAndTimeSpansFollowTheItemTexts) {
    const struct {
        std::string kind;
        std::unordered_map<std::string, std::string> attributes;
        double min, max, span;
    } cases[] = {
        {"AnalogMeasurement", {{"Min/Max", "-5/5"}}, -5, 5, 1},
        {"AnalogMeasurement", {{"Min/Max", "abc/5"}}, 0, 1, 1},
        {"AnalogMeasurement", {{"Min/Max", "5/abc"}}, 5, 1, 1},
        {"AnalogActuator", {{"Min/Max", "5"}}, 0, 1, 1},
        {"AnalogActuator", {{"Min/Max", ""}}, 0, 1, 1},
        {"AnalogActuator", {{"Min/Max", " 2.5V/ 7x"}}, 2.5, 7, 1},
        {"Plot", {{"Min/Max", "-1/1"}, {"TimeSpan", "4"}}, -1, 1, 4},
        {"Plot", {{"Min/Max", "-1/1"}, {"TimeSpan", "soon"}}, -1, 1, 1},
        {"DigitalMeasurement", {{"Min/Max", "-5/5"}, {"TimeSpan", "4"}}, 0, 1, 1},
        {"DigitalActuator", {{"Min/Max", "-5/5"}}, 0, 1, 1},
    };
    for (const auto& entry : cases) {
        Monitor monitor = monitorOf({{entry.kind, "w", "Vout", entry.attributes}});
        auto view = build(monitor);
        SingleSignalWidget& widget = entry.kind == "Plot" ? *view->plots.at("w") : only(*view, "Vout");
        EXPECT_DOUBLE_EQ(widget.getMin(), entry.min) << entry.kind;
        EXPECT_DOUBLE_EQ(widget.getMax(), entry.max) << entry.kind;
        EXPECT_DOUBLE_EQ(widget.getTimeSpan(), entry.span) << entry.kind;
        EXPECT_EQ(widget.getSignalName(), "Vout");
    }
}

TEST_F(MonitorViewTest, ItemsArePlacedByTheirCentreAndResizedOnlyWithinTheirLimits) {
    Monitor monitor = monitorOf({{"Plot", "big", "Ramp", {{"dim_x", "500"}, {"dim_y", "20"}}, 60, 40},
                                 {"Plot", "fits", "Ramp", {{"dim_x", "50"}, {"dim_y", "tall"}}, 100, 80},
                                 {"DigitalMeasurement", "d", "Pulse", {}, 20, 10}});
    auto view = build(monitor);
    const int mPx = lightTheme().getmPx();
    EXPECT_DOUBLE_EQ(monitor.items.at("big").spec.width, 40);
    EXPECT_DOUBLE_EQ(monitor.items.at("big").spec.height, 20);
    EXPECT_DOUBLE_EQ(monitor.items.at("fits").spec.width, 50);
    EXPECT_DOUBLE_EQ(monitor.items.at("fits").spec.height, 32);
    QWidget* big = view->plots.at("big")->container();
    EXPECT_EQ(big->pos(), QPoint(static_cast<int>(mPx * (60 - 20.0)), static_cast<int>(mPx * (40 - 10.0))));
    EXPECT_EQ(big->width(), static_cast<int>(40 * mPx));
    QWidget* fits = view->plots.at("fits")->container();
    EXPECT_EQ(fits->pos(), QPoint(static_cast<int>(mPx * (100 - 25.0)), static_cast<int>(mPx * (80 - 16.0))));
    EXPECT_EQ(fits->parentWidget(), view->content.data());
    EXPECT_EQ(view->widgets.size(), 3u);
    EXPECT_EQ(sorted(view->getBufferNames()), (std::vector<std::string>{"big", "fits"}));
    EXPECT_EQ(view->scrollArea->widget(), view->content.data());

    // The view leaves its scroll area, and every toolkit widget in it, to the widget it was placed in.
    QPointer<QScrollArea> area = view->scrollArea;
    view.reset();
    ASSERT_FALSE(area.isNull());
    EXPECT_EQ(area->parentWidget(), &holder);
    EXPECT_EQ(area->widget()->findChildren<QWidget*>(Qt::FindDirectChildrenOnly).size(), 3);
}

namespace {

// The device tab of the bench's unit, with the tab's own controller; its dialogs are answered by nobody.
struct UnitTab {
    explicit UnitTab(ostrel_test::DeviceBench& bench)
        : factory(bench.devices, bench.service, bench.projects), device(bench.device->toDTO()),
          tab(std::make_unique<QtDeviceTab>(device,
                                            std::make_unique<DeviceTabController>(
                                                device, bench.devices, bench.resourceService, lightTheme(), factory),
                                            dialogs, &lightTheme())) {}

    DefaultDeviceScreenControllerFactory factory;
    DeviceDTO device;
    ostrel_test::NullAccessoryBuilder dialogs;
    std::unique_ptr<QtDeviceTab> tab;

    // Shows the tab in a window made before it (the tab goes first, as the tab area drops it before its widget), at
    // 800 x 500 and active.
    void showIn(QWidget& window) {
        auto* column = new QVBoxLayout(&window);
        column->addWidget(static_cast<QWidget*>(tab->getShowable()));
        window.resize(800, 500);
        ASSERT_NO_FATAL_FAILURE(ostrel_test::showActive(window));
    }
};

} // namespace

// The whole chain over a running simulated unit: the tab's monitor screen follows the unit and writes into it.
TEST(DeviceMonitorTabTest, TheMonitorScreenFollowsARunningUnitAndWritesIntoIt) {
    ostrel_test::DeviceBench bench;
    ASSERT_TRUE(bench.bootAndLoad());
    bench.saveMonitor("A", {{"AnalogActuator", "knob", "Gain", {{"Min/Max", "0/10"}}},
                            {"AnalogMeasurement", "echo", "GainEcho", {{"Min/Max", "0/10"}}},
                            {"Plot", "ramp", "Ramp", {{"TimeSpan", "1"}}}});
    bench.sync([&] { bench.controller().startRun(); });
    UnitTab unitTab(bench);
    std::unique_ptr<QtDeviceTab>& tab = unitTab.tab;
    ASSERT_NE(tab->monitorScreen, nullptr);
    tab->picker->click(1);
    EXPECT_EQ(tab->picker->getSelectedName(), "Monitor");
    QtDeviceMonitorScreen& screen = *tab->monitorScreen;
    EXPECT_TRUE(shown(screen));
    EXPECT_FALSE(shown(*tab->configurationScreen));
    EXPECT_EQ(screen.monitorSelector->getValue(), "A");
    auto* view = dynamic_cast<QtDeviceMonitorView*>(screen.monitorView.get());
    ASSERT_NE(view, nullptr);

    SingleSignalWidget& knob = *view->lockables.at("Gain").front()->widget;
    SingleSignalWidget& echo = *view->lockables.at("GainEcho").front()->widget;
    PlotWidget* plot = view->plots.at("ramp")->plotWidget();
    const auto follow = [&](const std::function<bool()>& condition) {
        return ostrel_test::waitFor([&] {
            bench.stack.unit->advance(std::chrono::microseconds(20));
            QApplication::processEvents();
            return condition();
        });
    };
    ASSERT_NE(plot, nullptr);
    EXPECT_TRUE(
        follow([&] { return knob.getValue() == 2.0 && echo.getValue() == 2.0 && !plot->buffer.times.empty(); }));

    // The user's write reaches the unit, whose echo then follows it.
    knob.setValue(4.0);
    knob.updateEvent();
    EXPECT_TRUE(view->lockables.at("Gain").front()->locked);
    EXPECT_TRUE(follow([&] { return echo.getValue() == 4.0; }));
    EXPECT_DOUBLE_EQ(knob.getValue(), 4.0);

    // Back to the configuration screen: the refresh stops.
    tab->picker->click(0);
    EXPECT_FALSE(screen.active);
    tab.reset();
}

// The user types what is not a number into an actuator of a running unit's dashboard, as a German user may: the
// reason shows under the value as readable text, and nothing is written to the unit.
TEST(DeviceMonitorTabTest, ARefusedTypedValueIsToldInReadableTextAndNeverWritten) {
    ostrel_test::QtDecimalCommaLocale german;
    ostrel_test::DeviceBench bench;
    ASSERT_TRUE(bench.bootAndLoad());
    bench.saveMonitor("A", {{"AnalogActuator", "knob", "Gain", {{"Min/Max", "0/10"}}},
                            {"AnalogMeasurement", "echo", "GainEcho", {{"Min/Max", "0/10"}}}});
    bench.sync([&] { bench.controller().startRun(); });
    // Made before the tab, so that the tab goes first, as the tab area drops it before its widget.
    QWidget window;
    UnitTab unitTab(bench);
    std::unique_ptr<QtDeviceTab>& tab = unitTab.tab;
    ASSERT_NO_FATAL_FAILURE(unitTab.showIn(window));
    tab->picker->click(1);
    auto* view = dynamic_cast<QtDeviceMonitorView*>(tab->monitorScreen->monitorView.get());
    ASSERT_NE(view, nullptr);
    auto* knob = dynamic_cast<AnalogActuatorWidget*>(view->lockables.at("Gain").front()->widget.get());
    ASSERT_NE(knob, nullptr);
    SingleSignalWidget& echo = *view->lockables.at("GainEcho").front()->widget;
    // Items sit by their centre: this one at the dashboard's corner, half out of sight.
    knob->container()->move(0, 0);
    const auto follow = [&](const std::function<bool()>& condition) {
        return ostrel_test::waitFor([&] {
            bench.stack.unit->advance(std::chrono::microseconds(20));
            QApplication::processEvents();
            return condition();
        });
    };
    ASSERT_TRUE(follow([&] { return knob->getValue() == 2.0 && echo.getValue() == 2.0; }));

    QtEditableLabel& editor = knob->valueEditor();
    for (const char* typed : {"2,5", "2.5x", "abc"}) {
        SCOPED_TRACE(typed);
        QToolTip::hideText();
        QTest::mouseClick(editor.label, Qt::LeftButton);
        ASSERT_TRUE(editor.lineEdit->hasFocus());
        QTest::keyClicks(editor.lineEdit, typed);
        QTest::keyClick(editor.lineEdit, Qt::Key_Return);
        ASSERT_TRUE(QTest::qWaitFor(
            [] {
                QLabel* tip = shown_tool_tip::tip();
                return tip != nullptr && shown_tool_tip::readsAsText(*tip);
            },
            30000))
            << "the reason is not drawn as readable text";
        EXPECT_EQ(shown_tool_tip::text(), ostrel::number_text::readTypedNumber(typed).problem);
        EXPECT_FALSE(view->lockables.at("Gain").front()->locked) << "nothing was written";
        EXPECT_EQ(knob->getValue(), 2.0);
    }
    QToolTip::hideText();
    // The unit still holds its value: a write the user makes next is the first to reach it.
    knob->setValue(4.0);
    knob->updateEvent();
    EXPECT_TRUE(follow([&] { return echo.getValue() == 4.0; }));
    tab.reset();
}

namespace {

// A monitor file whose fourth line gives a plot a list for its place: the reader refuses it there.
const std::string kDamagedMonitor =
    "widgets:\n  - type_: Plot\n    x: 1\n    y: [2]\n    attributes:\n      orient: 1+0j\n";
const std::string kDamagedReason = "line 4, column 8: \"y\" of widget 1 is not a number";

// The bench's project gets the damaged file under that name, as if it had been copied in beside the others.
void writeDamagedMonitor(ostrel_test::DeviceBench& bench, const std::string& name) {
    std::ofstream(bench.folder / "monitor" / (name + ".yml"), std::ios::binary) << kDamagedMonitor;
    ASSERT_TRUE(bench.projects.openResource(bench.resource("monitor", name)));
}

} // namespace

// A project whose first monitor file is damaged, on a running unit: the unit's Monitor screen, opened with a click,
// shows the first monitor that can be read; with the damaged one alone, or chosen by the user, it says in the view's
// place which monitor could not be shown and why, with the line and column of the fault. Choosing a readable one
// brings its view back.
TEST(DeviceMonitorTabTest, ADamagedMonitorFileIsPassedOverOrToldWithItsLineAndColumn) {
    struct Case {
        const char* name;
        bool readableToo;
        std::string preselected;
    };
    const std::vector<Case> cases{
        {"a readable monitor after it", true, "B"},
        {"the damaged monitor alone", false, "A"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ostrel_test::DeviceBench bench;
        ASSERT_TRUE(bench.bootAndLoad());
        ASSERT_NO_FATAL_FAILURE(writeDamagedMonitor(bench, "A"));
        if (c.readableToo) {
            bench.saveMonitor("B", {{"AnalogMeasurement", "echo", "GainEcho", {{"Min/Max", "0/10"}}}});
        }
        bench.sync([&] { bench.controller().startRun(); });
        QWidget window;
        UnitTab unitTab(bench);
        std::unique_ptr<QtDeviceTab>& tab = unitTab.tab;
        ASSERT_NO_FATAL_FAILURE(unitTab.showIn(window));
        // The tab's refresh runs from its start, as the studio starts it.
        static_cast<DeviceTabController&>(*tab->controller).periodicTask();

        QTest::mouseClick(tab->picker->button(1).label, Qt::LeftButton);
        ASSERT_EQ(tab->picker->getSelectedName(), "Monitor");
        QtDeviceMonitorScreen& screen = *tab->monitorScreen;
        ASSERT_TRUE(shown(screen));
        EXPECT_EQ(screen.monitorSelector->getValue(), c.preselected);
        EXPECT_EQ(bench.configuration().monitorName, c.preselected);
        QApplication::processEvents();
        const auto refusalShown = [&] { return screen.refusalNote->isVisible(); };
        const auto viewShown = [&] {
            return screen.monitorView != nullptr &&
                   static_cast<QWidget*>(screen.monitorView->getShowable())->isVisible();
        };
        if (c.readableToo) {
            EXPECT_FALSE(refusalShown());
            ASSERT_TRUE(viewShown());
            auto* view = dynamic_cast<QtDeviceMonitorView*>(screen.monitorView.get());
            ASSERT_NE(view, nullptr);
            ASSERT_EQ(view->lockables.count("GainEcho"), 1u);
            SingleSignalWidget& echo = *view->lockables.at("GainEcho").front()->widget;
            EXPECT_TRUE(ostrel_test::waitFor([&] {
                bench.stack.unit->advance(std::chrono::microseconds(20));
                QApplication::processEvents();
                return echo.getValue() == 2.0;
            }));
            // The user picks the damaged one from the list.
            screen.monitorSelector->comboBox->setFocus();
            QTest::keyClick(screen.monitorSelector->comboBox, Qt::Key_Up);
            ASSERT_EQ(screen.monitorSelector->getValue(), "A");
            EXPECT_EQ(bench.configuration().monitorName, "A");
        }
        QApplication::processEvents();
        EXPECT_TRUE(refusalShown());
        EXPECT_FALSE(viewShown());
        EXPECT_EQ(screen.refusalTitle->text().toStdString(), "Cannot show the monitor \"A\"");
        EXPECT_EQ(screen.refusalText->text().toStdString(), "The file was not read: " + kDamagedReason);
        EXPECT_TRUE(screen.refusalText->visibleRegion().boundingRect().contains(screen.refusalText->rect()))
            << "the reason is cut off";
        if (c.readableToo) {
            QTest::keyClick(screen.monitorSelector->comboBox, Qt::Key_Down);
            ASSERT_EQ(screen.monitorSelector->getValue(), "B");
            QApplication::processEvents();
            EXPECT_FALSE(refusalShown());
            EXPECT_TRUE(viewShown());
        }
        tab.reset();
    }
}
