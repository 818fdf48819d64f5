/*
 * Exercises the device scope at three levels, from one view up to a whole tab over a simulated
 * unit. The view tests build a QtDeviceScopeView straight from made-up captures. The screen tests
 * drive a QtDeviceScopeScreen through a scripted controller that pushes states back into it, with
 * the clock and the delayed calls moved by hand. The tab tests run the full chain: a press on play
 * configures the unit, the unit's time is advanced, the stepped poll collects the data, and the
 * screen builds a view from it. Two tests use the real timer instead, to show that a destroyed
 * view or screen is not called later.
 */
#include "app/DefaultDeviceScreenControllerFactory.h"
#include "app/tabs/DeviceTabController.h"
#include "core/NumberText.h"
#include "device/DeviceBench.h"
#include "model/signals/SignalBuffers.h"
#include "support/LogCapture.h"
#include "support/ScriptedAccessoryBuilder.h"
#include "support/qt/QtDecimalCommaLocale.h"
#include "tabs/qt/DeviceScreenTestSupport.h"
#include "tabs/qt/device/QtDeviceConfigurationScreen.h"
#include "tabs/qt/device/QtDeviceMonitorScreen.h"
#include "tabs/qt/device/QtDeviceScopeScreen.h"
#include "tabs/qt/device/QtDeviceScopeView.h"
#include "tabs/qt/device/QtDeviceTab.h"
#include "tabs/qt/device/QtHighlightPicker.h"
#include "ui/device/DeviceScopeScreenControllerBase.h"
#include "waveviewer/LaneTexts.h"
#include "waveviewer/Wave.h"
#include "waveviewer/qt/FitChecks.h"
#include "waveviewer/qt/QtWaveViewer.h"
#include "waveviewer/qt/SteppedAssets.h"
#include "waveviewer/qt/lanes/TimeLane.h"
#include "widgets/qt/LightThemeManager.h"
#include "widgets/qt/widgets/QtIconButtonWidget.h"
#include "widgets/qt/widgets/QtSelectorWidget.h"
#include "widgets/qt/widgets/QtTextEntryWidget.h"

#include <QApplication>
#include <QComboBox>
#include <QGraphicsItemGroup>
#include <QGraphicsView>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <memory>
#include <set>
#include <string>
#include <vector>

using ostrel_test::lightTheme;
using tabs_test::ManualClock;
using tabs_test::shown;
using ScopeState = DeviceScopeScreenBase::ScopeScreenState;
using waveviewer_test::SteppedAssets;

namespace {

// Replaces the entry's text as a user does: select all, delete, then type.
void typeInto(QtTextEntryWidget& entry, const char* text) {
    // The old text goes by key events rather than by a setter, so the entry sees edits as it would
    // from a user. An empty `text` types nothing more and leaves the entry empty.
    QTest::keyClick(entry.lineEdit, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(entry.lineEdit, Qt::Key_Backspace);
    QTest::keyClicks(entry.lineEdit, text);
}

// Shows the widget in a window of its own and waits until it is on the screen.
testing::AssertionResult showOnScreen(QWidget* widget) {
    // Mouse clicks and isVisible() need this: in Qt a child counts as visible only while its
    // window is shown too.
    widget->resize(1400, 800);
    widget->show();
    if (QTest::qWaitForWindowExposed(widget)) {
        return testing::AssertionSuccess();
    }
    return testing::AssertionFailure() << "the window never showed";
}

// A capture of `series` signals with `samples` samples `period` apart from `firstTime`; signal s holds s + i.
std::unique_ptr<NamedTimedMultiSignalBuffer> captureOf(std::size_t series, std::size_t samples, double period,
                                                       double firstTime = 0.0) {
    // For example captureOf(2, 3, 0.5) has the times 0, 0.5 and 1, s0 = 0, 1, 2 and s1 = 1, 2, 3.
    // With no samples the names stay and each signal has an empty list; with no series there are
    // times but neither names nor values.
    auto capture = std::make_unique<NamedTimedMultiSignalBuffer>();
    capture->buffer = std::make_unique<TimedMultiSignalBuffer>();
    for (std::size_t i = 0; i < samples; ++i) {
        // Multiplied out rather than summed up, so rounding does not grow with the number of
        // samples.
        capture->buffer->times.push_back(firstTime + static_cast<double>(i) * period);
    }
    for (std::size_t s = 0; s < series; ++s) {
        capture->names.push_back("s" + std::to_string(s));
        std::vector<double> values;
        for (std::size_t i = 0; i < samples; ++i) {
            values.push_back(static_cast<double>(s + i));
        }
        capture->buffer->values.push_back(std::move(values));
    }
    return capture;
}

// Takes the capture apart: the buffer moves into the view, and the emptied capture ends with this
// call. Callers declare `builder` and `assets` before the view, so both outlive it.
std::unique_ptr<QtDeviceScopeView> viewOf(std::unique_ptr<NamedTimedMultiSignalBuffer> capture,
                                          UIGraphicsAccesoryBuilder& builder, AssetManager& assets) {
    return std::make_unique<QtDeviceScopeView>(std::move(capture->buffer), capture->names, builder, assets);
}

// The cast is not checked at run time, so this is for showables whose getShowable() gives a
// QWidget.
QWidget* widgetOf(UIShowable& showable) {
    return static_cast<QWidget*>(showable.getShowable());
}

// Completes the screen's choices as the real controller does, follows a capture for `ticksPerCapture` ticks and
// records every call.
class ScriptedScopeController : public DeviceScopeScreenControllerBase {
public:
    void setScreen(DeviceScopeScreenBase* given) override { screen = given; }
    // Starts from what the screen holds, so the user's rate, span, edge and trigger choices
    // survive, and then overwrites the fields the controller decides: lists, enabled, running and
    // message. The first log setup is filled in only while none is chosen. Without a screen a
    // default state is completed instead.
    ScopeState readState() override {
        ScopeState state = screen != nullptr ? screen->getState() : ScopeState();
        state.logSetups = logSetups;
        if (state.logSetup.empty() && !logSetups.empty()) {
            state.logSetup = logSetups.front();
        }
        state.enabled = !logSetups.empty();
        state.triggerSignals = triggerSignals;
        state.running = running;
        state.message = refusal;
        return state;
    }
    void updateState() override {
        calls.push_back("state");
        push();
    }
    // Counts down only while running. With ticksPerCapture = 4 the ticks leave 3, 2, 1 and 0, and
    // the fourth one ends the capture before the state is pushed, so the screen learns of the end
    // in that same tick.
    void periodicUpdate() override {
        calls.push_back("tick");
        if (running && --ticksLeft <= 0) {
            running = false;
        }
        push();
    }
    // `started` is read before `running` changes, so it holds the choices as they stood at the
    // press. A refused start leaves `running` false and reaches the screen only as the state's
    // message.
    void startCapture() override {
        calls.push_back("start");
        started = readState();
        if (!refuseWith.empty()) {
            refusal = refuseWith;
        } else {
            running = true;
            ticksLeft = ticksPerCapture;
        }
        push();
    }
    // Leaves `running` true, like a unit that was asked to stop but whose data is still to come.
    // Only the countdown in periodicUpdate() ends the capture.
    void stopCapture() override {
        calls.push_back("stop");
        push();
    }

    // Counts by exact name; the names in use are "state", "tick", "start" and "stop".
    long count(const std::string& call) const { return std::count(calls.begin(), calls.end(), call); }

    // Not owned. A push after the screen is gone would reach freed memory, so either the pointer
    // is cleared first or no further call may come.
    DeviceScopeScreenBase* screen = nullptr;
    std::vector<std::string> logSetups = {"run", "slow"};
    std::vector<std::string> triggerSignals = {"", "Pulse", "Ramp"};
    bool running = false;
    int ticksPerCapture = 3;
    int ticksLeft = 0;
    // When not empty, a start is refused with this text. It is copied to `refusal` at the press
    // and stays in the states pushed from then on.
    std::string refuseWith;
    std::string refusal;
    ScopeState started;
    std::vector<std::string> calls;

private:
    // Without a screen the call is still recorded, but there is nobody to tell.
    void push() {
        if (screen != nullptr) {
            ScopeState state = readState();
            screen->setState(state);
        }
    }
};

// Shares one screen wired to a scripted controller. The members' order matters: the screen is
// built from the controller, builder, assets and clock above it, and being declared last it is
// destroyed before them.
class ScopeScreenTest : public testing::Test {
protected:
    // The members exist by now, so the screen can be handed over and given its first state. The
    // record is cleared afterwards, so tests count only the calls they cause themselves.
    ScopeScreenTest() {
        controller.setScreen(screen.get());
        controller.updateState();
        controller.calls.clear();
    }

    // Runs the button's callback directly, so no window has to be shown. The time of the press is
    // whatever `clock` says.
    void press() { screen->playButton->leftPressCallback(); }

    ManualClock clock;
    SteppedAssets assets;
    ostrel_test::ScriptedAccessoryBuilder builder;
    ScriptedScopeController controller;
    std::unique_ptr<QtDeviceScopeScreen> screen =
        std::make_unique<QtDeviceScopeScreen>(controller, builder, assets, clock.now());
};

} // namespace

// The recorded times 12.5 to 13.5 s must come out as 0 to 1 s, while the values keep their places:
// value 1000 of signal i is still i + 1000.
TEST(DeviceScopeView, ACaptureStartsAtZeroWithOneColouredLanePerSignalAndIsFitted200msLater) {
    SteppedAssets assets;
    ostrel_test::ScriptedAccessoryBuilder builder;
    // Eight signals of 1001 samples 1 ms apart, recorded from 12.5 s on.
    auto view = viewOf(captureOf(8, 1001, 1e-3, 12.5), builder, assets);
    ASSERT_NE(view->viewer, nullptr);
    EXPECT_EQ(view->noticeText(), "");
    QtWaveViewer& viewer = *view->viewer;
    ASSERT_EQ(viewer.waveLanes.size(), 8u);
    for (std::size_t i = 0; i < 8; ++i) {
        const auto& wave = *viewer.waveLanes[i]->waves.front();
        EXPECT_EQ(viewer.waveLanes[i]->control.nameLabel->text().toStdString(), "s" + std::to_string(i));
        // Seven colours are handed out in turn, so the eighth lane (7 % 7 = 0) gets the first one
        // again, which is checked by name below.
        EXPECT_EQ(wave.colorName, wave_viewer::waveColorNames()[i % 7]);
        EXPECT_DOUBLE_EQ(wave.wave->times.front(), 0.0);
        EXPECT_NEAR(wave.wave->times.back(), 1.0, 1e-9);
        EXPECT_DOUBLE_EQ(wave.wave->values[1000], static_cast<double>(i + 1000));
    }
    EXPECT_EQ(viewer.waveLanes[7]->waves.front()->colorName, "wave_studio_red");
    EXPECT_DOUBLE_EQ(viewer.xAxis->dataMin, 0.0);
    EXPECT_NEAR(viewer.xAxis->dataMax, 1.0, 1e-9);
    EXPECT_TRUE(builder.messages.empty());

    // Nothing is fitted until the 200 ms call runs, and that call waits for the view to have its size.
    ASSERT_EQ(assets.delays, (std::vector<int>{200}));
    std::unique_ptr<QWidget> window(widgetOf(*view));
    window->resize(1000, 600);
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    // Being shown is not enough to fit the lanes: until the delayed call is stepped, the fitted
    // width stays at zero.
    EXPECT_EQ(viewer.fittedWidth, 0.0);
    // Each round runs the pending calls and then lets Qt handle layout and resize events, which
    // can change the width and so call for another fit. It is settled when the fitted width is the
    // present width and nothing is pending. The limit of five rounds turns a fit that never
    // settles into a failed check below instead of an endless loop.
    for (int i = 0; i < 5 && (viewer.fittedWidth != viewer.timeLane.getViewWidth() || !assets.pending.empty()); ++i) {
        assets.step();
        QApplication::processEvents();
    }
    EXPECT_TRUE(waveviewer_test::showsFitOf(viewer.timeLane, 1.0));
    EXPECT_TRUE(waveviewer_test::showsFitOf(*viewer.waveLanes.front(), 1.0));
    window.release();
}

// The expected sampling time is the span divided by twice the number of samples. 1001 samples over
// 1 s have a mean interval of 1/1000 s, half of which is 1/2000 s, and 1/2002 s lies just under
// it. The scale grows with the number of signals as well: four signals give 4 x 2096.64 = 8386.56.
TEST(DeviceScopeView, TheSamplingTimeIsUnderHalfTheMeanIntervalAndSetsTheTimeScale) {
    SteppedAssets assets;
    ostrel_test::ScriptedAccessoryBuilder builder;
    const struct {
        std::size_t series;
        std::size_t samples;
        double period;
        double samplingTime;
        double scale;
    } cases[] = {
        {1, 1001, 1e-3, 1.0 / 2002.0, 2096.64},
        {4, 1001, 1e-3, 1.0 / 2002.0, 8386.56},
        // Twice as many samples over the same second: half the sampling time, twice the scale.
        {1, 2001, 0.5e-3, 1.0 / 4002.0, 2096.64 * 4002.0 / 2002.0},
    };
    for (const auto& entry : cases) {
        auto view = viewOf(captureOf(entry.series, entry.samples, entry.period), builder, assets);
        ASSERT_NE(view->viewer, nullptr);
        EXPECT_NEAR(view->viewer->waveLanes.front()->waves.front()->wave->samplingTime, entry.samplingTime, 1e-12)
            << entry.series << " x " << entry.samples;
        EXPECT_NEAR(view->viewer->xAxis->scale, entry.scale, 1e-6) << entry.series << " x " << entry.samples;
        // The widget is deleted in each round, so no viewer is left over when the next case is
        // built.
        delete widgetOf(*view);
    }
}

// Two different texts are expected. Without a buffer, or with fewer than two samples, there is no
// stretch of time to draw, and the capture counts as empty. Fifty samples without a signal are
// told apart from that as a capture without signals.
TEST(DeviceScopeView, ACaptureThatCannotBeDrawnSaysSoInsteadOfShowingAnEmptyViewer) {
    SteppedAssets assets;
    ostrel_test::ScriptedAccessoryBuilder builder;
    // Has a name but a null buffer, so the view must look at the buffer itself and not infer it
    // from the names.
    auto noBuffer = std::make_unique<NamedTimedMultiSignalBuffer>();
    noBuffer->names = {"Ramp"};
    const struct {
        const char* what;
        std::unique_ptr<NamedTimedMultiSignalBuffer> capture;
        std::string text;
    } cases[] = {
        {"no buffer", std::move(noBuffer), QtDeviceScopeView::kEmptyText},
        {"no sample", captureOf(2, 0, 1e-3), QtDeviceScopeView::kEmptyText},
        {"one sample", captureOf(2, 1, 1e-3), QtDeviceScopeView::kEmptyText},
        {"no signal", captureOf(0, 50, 1e-3), QtDeviceScopeView::kNoSignalsText},
    };
    for (const auto& entry : cases) {
        auto& capture = const_cast<std::unique_ptr<NamedTimedMultiSignalBuffer>&>(entry.capture);
        QtDeviceScopeView view(std::move(capture->buffer), capture->names, builder, assets);
        EXPECT_EQ(view.viewer, nullptr) << entry.what;
        EXPECT_EQ(view.noticeText(), entry.text) << entry.what;
        // The notice takes the viewer's place: the view's own widget is then a plain label, so
        // whoever embeds the view needs no special case.
        auto* label = qobject_cast<QLabel*>(widgetOf(view));
        ASSERT_NE(label, nullptr) << entry.what;
        EXPECT_EQ(label->text().toStdString(), entry.text) << entry.what;
    }
    // With no viewer there is nothing to fit, so no delayed call may have been scheduled.
    EXPECT_TRUE(assets.pending.empty());
}

// A capture whose time goes back once: no signal can be drawn, and one message names every signal with the reason.
TEST(DeviceScopeView, SignalsThatCannotBeDrawnAreAllNamedInOneMessage) {
    SteppedAssets assets;
    ostrel_test::ScriptedAccessoryBuilder builder;
    auto capture = captureOf(3, 100, 1e-3);
    // Equal times are enough to fail: samples 39 and 40 both lie at 0.039 s, and the sequence has
    // to rise strictly. The signals share this one list of times, so all three fail for the same
    // reason at the same sample.
    capture->buffer->times[40] = capture->buffer->times[39];
    auto view = viewOf(std::move(capture), builder, assets);
    // The viewer is still built, only without lanes. This differs from an empty capture, which
    // gets a notice and no viewer.
    ASSERT_NE(view->viewer, nullptr);
    EXPECT_TRUE(view->viewer->waveLanes.empty());
    const auto told = builder.messagesOf(MessageKind::Error);
    ASSERT_EQ(told.size(), 1u);
    EXPECT_EQ(told[0].title, "Signal log");
    const std::string lead = "The signals \"s0\", \"s1\" and \"s2\" cannot be shown, each for the same reason: its "
                             "sample times do not increase: sample 40 ";
    // rfind with position 0 tests for a prefix; what follows "sample 40 " is left open.
    EXPECT_EQ(told[0].text.rfind(lead, 0), 0u) << told[0].text;
    EXPECT_EQ(told[0].text.find('\n'), std::string::npos) << "one reason, one line: " << told[0].text;
    delete widgetOf(*view);
}

// The ruler's labels sit right of their ticks, in the view beside the lane names. A label whose tick lies left of the
// view, its text reaching into it, must not show there cut ("-300ms" read as "00ms"): the view's pixels where it would
// be cut hold nothing but the background and the tick lines. Fitted captures of several lengths, one at least with
// such a label.
TEST(DeviceScopeView, NoRulerLabelShowsCutByTheLeftEdgeBesideTheLaneNames) {
    // Counts the labels that really cross the left edge over all the captures. If it stayed at
    // zero, the pixel checks would pass without having looked at anything.
    int cut = 0;
    for (const auto& [seconds, width] : std::vector<std::pair<double, int>>{
             {0.3, 1400}, {1.0, 1400}, {1.0, 1200}, {1.0, 1000}, {1.0, 900}, {3.0, 1100}, {6.0, 1300}, {20.0, 1000}}) {
        SCOPED_TRACE(std::to_string(seconds) + " s in " + std::to_string(width) + " pixels");
        SteppedAssets assets;
        ostrel_test::ScriptedAccessoryBuilder builder;
        // 1001 samples have 1000 intervals, so a period of seconds / 1000 makes the capture
        // exactly `seconds` long.
        auto view = viewOf(captureOf(2, 1001, seconds / 1000.0), builder, assets);
        ASSERT_NE(view->viewer, nullptr);
        QtWaveViewer& viewer = *view->viewer;
        std::unique_ptr<QWidget> window(widgetOf(*view));
        window->resize(width, 600);
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        for (int i = 0; i < 5 && (viewer.fittedWidth != viewer.timeLane.getViewWidth() || !assets.pending.empty());
             ++i) {
            assets.step();
            QApplication::processEvents();
        }
        ASSERT_TRUE(waveviewer_test::showsFitOf(viewer.timeLane, seconds));
        wave_viewer::TimeLane& ruler = viewer.timeLane;
        QGraphicsView& rulerView = *ruler.view;
        // Both edges are mapped into the window so that they can be compared. The view must not
        // begin to the right of the name column's end, or its left edge would not be the place
        // where a label gets cut.
        ASSERT_LE(rulerView.mapTo(window.get(), QPoint(0, 0)).x(),
                  widgetOf(ruler.control)->mapTo(window.get(), QPoint(widgetOf(ruler.control)->width(), 0)).x())
            << "the view starts where the name column ends";
        // The viewport is grabbed rather than the whole view, because mapFromScene() gives
        // viewport coordinates and the positions below can then serve as pixel positions in the
        // image.
        const QImage shown = rulerView.viewport()->grab().toImage();
        const QColor background = rulerView.backgroundBrush().color();
        // The labels of the shown group: where their ticks are in the view, and where their text can reach.
        std::vector<QGraphicsItem*> labels;
        std::vector<int> ticks;
        for (QGraphicsItem* item : ruler.currentGroove->group->childItems()) {
            // This flag tells labels from tick lines: text has to keep its size when the view is
            // stretched to fit, so the labels ignore the view's transformation.
            if ((item->flags() & QGraphicsItem::ItemIgnoresTransformations) != 0) {
                labels.push_back(item);
                ticks.push_back(rulerView.mapFromScene(item->scenePos()).x());
            }
        }
        // A fixed number, because the position in the list serves as the tick's number below: k
        // from 0 to 99 stands for the ticks -50 to 49.
        ASSERT_EQ(labels.size(), 100u);
        // Tick lines may be drawn here. One pixel to either side is excused as well, as the mapped
        // position is rounded to whole pixels.
        const auto onTick = [&](int x) {
            return std::any_of(ticks.begin(), ticks.end(), [x](int tick) { return std::abs(tick - x) <= 1; });
        };
        for (std::size_t k = 0; k < labels.size(); ++k) {
            // The rectangle is relative to the label's own position, and since the label ignores
            // the transformation its units are view pixels. That allows adding it to `at` below.
            const QRectF reach = labels[k]->boundingRect();
            const QPoint at = rulerView.mapFromScene(labels[k]->scenePos());
            // Only labels that start left of the view and end inside it can show cut. With the
            // tick at -20 and a reach of 45 the text would end at pixel 25, so the columns 0 to 24
            // are searched.
            if (!(at.x() < 0 && at.x() + reach.right() > 0)) {
                continue;
            }
            ++cut;
            int ink = 0;
            // The label's box is clipped to the image on the right, at the top and at the bottom,
            // since pixelColor() needs a position inside it.
            const int right = std::min(static_cast<int>(at.x() + reach.right()), shown.width());
            const int top = std::max(static_cast<int>(at.y() + reach.top()), 0);
            const int bottom = std::min(static_cast<int>(at.y() + reach.bottom()), shown.height());
            for (int x = 0; x < right; ++x) {
                for (int y = top; y < bottom && !onTick(x); ++y) {
                    const QColor pixel = shown.pixelColor(x, y);
                    // Adds one for a pixel whose strongest colour channel differs from the
                    // background by more than 40. A difference of exactly 40 still counts as
                    // background, which leaves room for faint shading.
                    ink += std::max({std::abs(pixel.red() - background.red()),
                                     std::abs(pixel.green() - background.green()),
                                     std::abs(pixel.blue() - background.blue())}) > 40;
                }
            }
            EXPECT_EQ(ink, 0) << "the label of tick " << static_cast<int>(k) - 50 << " shows cut at the left edge";
        }
        window.release();
    }
    EXPECT_GT(cut, 0) << "no capture had a label whose tick lies left of the view";
}

// The view is destroyed while its fit is still waiting on the theme's real timer. A fit that ran
// all the same would use a freed view and most likely crash.
TEST(DeviceScopeView, ADestroyedViewIsNotReachedByItsPendingFitOnTheRealTimer) {
    ostrel_test::ScriptedAccessoryBuilder builder;
    auto view = viewOf(captureOf(2, 100, 1e-3), builder, lightTheme());
    view.reset();
    // A later call on the same timer marks the moment the view's fit would have run.
    bool passed = false;
    // Must live until the loop below is done, as the marking call is tied to it just as the fit is
    // tied to the view.
    LifetimeGuard marker;
    // The extra 50 ms place this call behind the fit, so once it has run the fit's moment is past.
    lightTheme().executeAfter(QtDeviceScopeView::kFitMilliseconds + 50, marker, [&] { passed = true; });
    while (!passed) {
        QApplication::processEvents(QEventLoop::WaitForMoreEvents, 10);
    }
    // There is no value to compare: getting here without a crash is the result.
    SUCCEED();
}

// The second controller does offer log setups, but it is never given the screen, so no state
// arrives and the widgets show what the constructor alone gave them.
TEST_F(ScopeScreenTest, ANewScreenOffersTheRatesAndEdgesAndIsDisabledUntilTheControllerOffersALogSetup) {
    ScriptedScopeController idle;
    QtDeviceScopeScreen fresh(idle, builder, assets, clock.now());
    EXPECT_EQ(fresh.rateSelector->getValueList(), QtDeviceScopeScreen::rates());
    EXPECT_EQ(fresh.edgeSelector->getValueList(), (std::vector<std::string>{"Rising", "Falling"}));
    EXPECT_FALSE(fresh.playButton->enabled);
    EXPECT_FALSE(fresh.logSetupSelector->enabled);
    EXPECT_EQ(fresh.timeSpanEntry->getText(), "1.0");
    EXPECT_EQ(fresh.levelEntry->getText(), "1.0");
    EXPECT_EQ(fresh.scopeView, nullptr);
}

// One screen goes through the cases in turn, so each case also covers the change from the one
// before. A running capture locks the inputs but keeps the button usable for stopping; without log
// setups the button is locked too.
TEST_F(ScopeScreenTest, InputsAndTheButtonFollowTheState) {
    const struct {
        const char* what;
        bool enabled;
        bool running;
        std::string trigger;
        bool inputs;       // log setup, rate, time span, trigger signal
        bool triggerLevel; // edge and level
        bool button;
        std::string icon;
    } cases[] = {
        {"idle without trigger", true, false, "", true, false, true, "play"},
        {"idle with trigger", true, false, "Ramp", true, true, true, "play"},
        {"running", true, true, "Ramp", false, false, true, "stop"},
        {"without log setups", false, false, "", false, false, false, "play_disabled"},
    };
    for (const auto& entry : cases) {
        ScopeState state;
        state.logSetups = {"run", "slow"};
        state.logSetup = "slow";
        state.triggerSignals = {"", "Pulse", "Ramp"};
        state.triggerSignal = entry.trigger;
        // The index counts powers of two: 4 means one sample in 2^4 = 16, shown as "1/16" below.
        // Likewise edge 1 is the second entry, "Falling".
        state.rateIndex = 4;
        state.edge = 1;
        state.timeSpan = 0.5;
        state.enabled = entry.enabled;
        state.running = entry.running;
        screen->setState(state);
        const std::vector<bool> inputs = {screen->logSetupSelector->enabled, screen->rateSelector->enabled,
                                          screen->timeSpanEntry->enabled, screen->triggerSelector->enabled};
        // Compares the four inputs that lock and unlock together in one go. Edge and level are
        // checked apart, since they need a chosen trigger signal as well.
        EXPECT_EQ(inputs, std::vector<bool>(4, entry.inputs)) << entry.what;
        EXPECT_EQ(screen->edgeSelector->enabled, entry.triggerLevel) << entry.what;
        EXPECT_EQ(screen->levelEntry->enabled, entry.triggerLevel) << entry.what;
        EXPECT_EQ(screen->playButton->enabled, entry.button) << entry.what;
        EXPECT_EQ(screen->playButton->getIcon(), entry.icon) << entry.what;
        EXPECT_EQ(screen->logSetupSelector->getValue(), "slow") << entry.what;
        EXPECT_EQ(screen->rateSelector->getValue(), "1/16") << entry.what;
        EXPECT_EQ(screen->edgeSelector->getValue(), "Falling") << entry.what;
        EXPECT_EQ(screen->triggerSelector->getValue(), entry.trigger) << entry.what;
    }
    // Setting the selections fired none of the change callbacks.
    EXPECT_TRUE(controller.calls.empty());
}

// The screen skips a state that it takes for unchanged, and the trigger list alone does not count
// as a change. A new list therefore shows up only together with another difference, here
// `enabled`.
TEST_F(ScopeScreenTest, AStateDifferingOnlyInItsTriggerListLeavesTheWidgetsAlone) {
    ScopeState state = controller.readState();
    state.triggerSignals = {"", "Other"};
    screen->setState(state);
    EXPECT_EQ(screen->triggerSelector->getValueList(), (std::vector<std::string>{"", "Pulse", "Ramp"}));
    state.enabled = false;
    screen->setState(state);
    EXPECT_EQ(screen->triggerSelector->getValueList(), (std::vector<std::string>{"", "Other"}));
}

// What the user typed is never turned into another number: a time span or trigger level that is not wholly a
// number (a positive one, for the span) is refused under the bar, the text stays as typed, and nothing starts.
TEST_F(ScopeScreenTest, AnEntryThatIsNotWhollyANumberIsRefusedUnderTheBarAndNothingStarts) {
    // With a decimal comma in force, "2,5" would be a valid number to anything that reads by the
    // locale. Here it has to be refused.
    ostrel_test::QtDecimalCommaLocale german;
    ASSERT_TRUE(showOnScreen(widgetOf(*screen)));
    // Entry 1 is "Pulse". A trigger has to be chosen, or the level would be locked and could not
    // be typed into.
    screen->triggerSelector->comboBox->setCurrentIndex(1);
    ASSERT_TRUE(screen->levelEntry->enabled);
    QLabel* button = screen->playButton->label;
    using ostrel::number_text::readTypedNumber;
    // For texts that do read as numbers but are not above zero, such as "0" and "-1". Where the
    // text is no usable number, the parser's own reason is expected, so most rows do not depend on
    // its wording.
    const std::string positive = "Time span: the capture needs a number of seconds greater than zero.";
    const struct {
        const char* span;
        const char* level;
        std::string message;
    } refused[] = {
        {"abc", "1.0", "Time span: " + readTypedNumber("abc").problem},
        {"0", "1.0", positive},
        {"-1", "1.0", positive},
        {"nan", "1.0", "Time span: " + readTypedNumber("nan").problem},
        {"2,5", "1.0", "Time span: " + readTypedNumber("2,5").problem},
        {"2.5 s", "1.0", "Time span: " + readTypedNumber("2.5 s").problem},
        {"", "1.0", "Time span: Enter a number."},
        {"1e999", "1.0", "Time span: " + readTypedNumber("1e999").problem},
        {"0.5", "0,25", "Trigger level: " + readTypedNumber("0,25").problem},
        {"0.5", "inf", "Trigger level: " + readTypedNumber("inf").problem},
    };
    for (const auto& c : refused) {
        SCOPED_TRACE(std::string(c.span) + " | " + c.level);
        typeInto(*screen->timeSpanEntry, c.span);
        typeInto(*screen->levelEntry, c.level);
        EXPECT_TRUE(screen->entryMessage->isHidden()) << "a new text is not judged before the press";
        // Moves well past the button's 0.2 s lock. Otherwise a press could go unhandled, and the
        // missing start would prove nothing.
        clock.millis += 1000;
        QTest::mouseClick(button, Qt::LeftButton, Qt::NoModifier, button->rect().center());
        EXPECT_EQ(controller.count("start"), 0);
        EXPECT_EQ(screen->playButton->getIcon(), "play");
        EXPECT_TRUE(screen->entryMessage->isVisible());
        EXPECT_EQ(screen->entryMessage->text().toStdString(), c.message);
        // Checked after the refusal, so neither the message nor the state behind it may have
        // rewritten the entry.
        EXPECT_EQ(screen->timeSpanEntry->getText(), c.span) << "the text stays as typed";
        EXPECT_EQ(screen->levelEntry->getText(), c.level);
        EXPECT_TRUE(builder.messages.empty());
        // Under the entries, within the screen.
        EXPECT_GE(screen->entryMessage->y(), screen->topBar->geometry().bottom());
    }

    // A trigger level is not asked for without a trigger.
    screen->triggerSelector->comboBox->setCurrentIndex(0);
    // The level entry still holds "inf" from the last refused row. That the press below starts a
    // capture shows that a locked level is not read at all.
    ASSERT_FALSE(screen->levelEntry->enabled);
    typeInto(*screen->timeSpanEntry, "2.5e-3");
    EXPECT_TRUE(screen->entryMessage->isHidden()) << "the reason goes with the text it was about";
    clock.millis += 1000;
    QTest::mouseClick(button, Qt::LeftButton, Qt::NoModifier, button->rect().center());
    EXPECT_EQ(controller.count("start"), 1);
    EXPECT_DOUBLE_EQ(controller.started.timeSpan, 2.5e-3);
    EXPECT_TRUE(screen->entryMessage->isHidden());
    widgetOf(*screen)->hide();
}

// A German user's locale has a decimal comma; the entries are read with the point the studio uses everywhere.
TEST_F(ScopeScreenTest, TypedNumbersAreReadWithTheirPointInAGermanLocale) {
    // In such a locale the point separates groups of digits, so a reading by the locale could
    // refuse "1.5" or take it for 15.
    ostrel_test::QtDecimalCommaLocale german;
    ASSERT_TRUE(showOnScreen(widgetOf(*screen)));
    screen->triggerSelector->comboBox->setCurrentIndex(1);
    ASSERT_TRUE(screen->levelEntry->enabled);
    typeInto(*screen->timeSpanEntry, "1.5");
    // Unlike the time span, a trigger level may be negative.
    typeInto(*screen->levelEntry, "-0.25");
    EXPECT_EQ(screen->timeSpanEntry->getText(), "1.5");
    QLabel* button = screen->playButton->label;
    QTest::mouseClick(button, Qt::LeftButton, Qt::NoModifier, button->rect().center());
    EXPECT_EQ(controller.count("start"), 1);
    EXPECT_DOUBLE_EQ(controller.started.timeSpan, 1.5);
    EXPECT_DOUBLE_EQ(controller.started.triggerLevel, -0.25);
    widgetOf(*screen)->hide();
}

// The presses come at 0, 100, 300 and 400 ms. Those at 0 and 300 are handled as start and stop;
// those at 100 and 400 fall within 200 ms of a handled one and do nothing.
TEST_F(ScopeScreenTest, PressesWithinATwoTenthSecondOfAHandledPressAreIgnored) {
    press();
    EXPECT_EQ(controller.count("start"), 1);
    EXPECT_EQ(screen->playButton->getIcon(), "stop");
    EXPECT_FALSE(screen->timeSpanEntry->enabled);

    clock.millis += 100;
    press();
    EXPECT_EQ(controller.count("start"), 1);
    EXPECT_EQ(controller.count("stop"), 0);
    EXPECT_EQ(screen->playButton->getIcon(), "stop");

    // 0.3 s after the first press: the capture stops; the inputs wait for its data.
    clock.millis += 200;
    press();
    // The button and the inputs part ways here: the button already shows "play", while the
    // controller still reports a running capture and the entry stays locked until that ends.
    EXPECT_EQ(controller.count("stop"), 1);
    EXPECT_EQ(screen->playButton->getIcon(), "play");
    EXPECT_FALSE(screen->timeSpanEntry->enabled);

    clock.millis += 100;
    press();
    EXPECT_EQ(controller.count("start"), 1);
}

// The four ticks of this capture are one from the press, two from the two loaded() calls, which
// poll at once, and one from the stepped timer. A second chain of polls would show up as a fifth
// tick.
TEST_F(ScopeScreenTest, TheCapturePollRunsEvery500msWhileRunningAlsoWhenHiddenAndEndsWithTheCapture) {
    controller.ticksPerCapture = 4;
    press();
    // The press ticks at once and arms the next.
    EXPECT_EQ(controller.count("tick"), 1);
    ASSERT_EQ(assets.pending.size(), 1u);
    EXPECT_EQ(assets.delays.back(), 500);

    // Hidden, and shown again within one period: one chain of ticks goes on.
    screen->unload();
    screen->loaded();
    screen->loaded();
    EXPECT_EQ(controller.count("tick"), 3);
    assets.step();
    EXPECT_EQ(controller.count("tick"), 4);
    EXPECT_FALSE(controller.running);
    EXPECT_EQ(screen->playButton->getIcon(), "play");
    EXPECT_TRUE(screen->timeSpanEntry->enabled);
    // The capture is handed over: the chain ends.
    assets.step();
    EXPECT_TRUE(assets.pending.empty());
    EXPECT_EQ(controller.count("tick"), 4);

    // Destroyed with a tick armed: the tick runs nothing.
    clock.millis += 1000;
    // The clock was moved past the lock first, so this press starts a second capture and arms a
    // poll.
    press();
    ASSERT_EQ(assets.pending.size(), 1u);
    screen.reset();
    // Cleared after the screen is gone, so any entry found later could come only from the armed
    // poll. The controller still points at the destroyed screen here, which holds because it is
    // not called again.
    controller.calls.clear();
    assets.step();
    EXPECT_TRUE(controller.calls.empty());
}

TEST_F(ScopeScreenTest, ADestroyedScreenIsNotReachedByItsPendingPollOnTheRealTimer) {
    QtDeviceScopeScreen* real = nullptr;
    auto onRealTimer = std::make_unique<QtDeviceScopeScreen>(controller, builder, lightTheme(), clock.now());
    real = onRealTimer.get();
    // Moves the controller from the fixture's screen to this one, so that the states pushed during
    // the press reach the screen under test.
    controller.setScreen(real);
    controller.updateState();
    real->playButton->leftPressCallback();
    ASSERT_TRUE(controller.running);
    // Detached before the screen is destroyed, so a stray poll would be recorded in `calls` rather
    // than push a state into freed memory.
    controller.setScreen(nullptr);
    onRealTimer.reset();
    controller.calls.clear();
    bool passed = false;
    LifetimeGuard marker;
    // Waits on the same timer for longer than one poll period, so an armed poll would have run by
    // the time `passed` is set.
    lightTheme().executeAfter(QtDeviceScopeScreen::kPollMilliseconds + 100, marker, [&] { passed = true; });
    while (!passed) {
        QApplication::processEvents(QEventLoop::WaitForMoreEvents, 10);
    }
    EXPECT_TRUE(controller.calls.empty());
}

// The refusal comes back within the press, as a state that is not running and carries a message.
// The screen must then arm no poll, and it tells the reason in an error message.
TEST_F(ScopeScreenTest, ARefusedStartPutsThePlayButtonBackAndTellsTheUserWhy) {
    controller.refuseWith = "Scope capture refused: 15 signals are enabled, but the unit streams at most 14.";
    press();
    EXPECT_EQ(screen->playButton->getIcon(), "play");
    EXPECT_TRUE(screen->timeSpanEntry->enabled);
    EXPECT_TRUE(assets.pending.empty());
    const auto shown = builder.messagesOf(MessageKind::Error);
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown.front().text, controller.refuseWith);
}

TEST_F(ScopeScreenTest, EachCaptureReplacesTheViewAndAnEmptyOneIsSaidToBeEmpty) {
    screen->setScopeView(captureOf(2, 100, 1e-3));
    ASSERT_NE(screen->scopeView, nullptr);
    ASSERT_NE(screen->scopeView->viewer, nullptr);
    // A QPointer turns null when its widget is destroyed. That tells a deleted view from one
    // merely hidden or taken out of the layout.
    QPointer<QWidget> first = widgetOf(*screen->scopeView);
    EXPECT_EQ(first->parentWidget(), screen->viewHolder);

    screen->setScopeView(captureOf(3, 100, 1e-3));
    // No events are processed in between, so the old widget has to be deleted during the call; a
    // deletion put off to the event loop would fail here.
    EXPECT_TRUE(first.isNull());
    ASSERT_EQ(screen->scopeView->viewer->waveLanes.size(), 3u);
    QPointer<QWidget> second = widgetOf(*screen->scopeView);

    ostrel_test::LogCapture log(ostrel::ERROR);
    // One sample counts as empty. The earlier drawing must still go, or the user would take it for
    // the new capture.
    screen->setScopeView(captureOf(3, 1, 1e-3));
    EXPECT_TRUE(log.contains(" Ignored empty scope data."));
    EXPECT_TRUE(second.isNull());
    EXPECT_EQ(screen->scopeView->noticeText(), QtDeviceScopeView::kEmptyText);
    EXPECT_EQ(widgetOf(*screen->scopeView)->parentWidget(), screen->viewHolder);
    // One item in the layout means that the notice replaced the old view instead of being added
    // below it.
    EXPECT_EQ(screen->viewHolderLayout->count(), 1);
}

namespace {

// A device tab over a booted, running simulated unit with one log setup, its timers stepped by hand.
struct ScopeTab {
    // "Ramp" and "Pulse" are switched on with "1" and "Vout" is left off with "0", which is why
    // the tests expect two lanes. The unit must be booted and running before the tab is built from
    // its data.
    ScopeTab() {
        bench.saveLogSetup("run", {{"Ramp", "1"}, {"Pulse", "1"}, {"Vout", "0"}});
        EXPECT_TRUE(bench.bootAndLoad());
        bench.sync([&] { bench.controller().startRun(); });
        const DeviceDTO device = bench.device->toDTO();
        tab = std::make_unique<QtDeviceTab>(
            device,
            std::make_unique<DeviceTabController>(device, bench.devices, bench.resourceService, assets, factory),
            dialogs, &assets);
    }
    // The tab works with the bench, factory, dialogs and assets, so it goes first, while they are
    // still alive.
    ~ScopeTab() { tab.reset(); }

    QtDeviceScopeScreen& scope() { return *tab->scopeScreen; }

    ostrel_test::DeviceBench bench;
    SteppedAssets assets;
    // Built from parts of `bench`, which therefore has to be declared above it.
    DefaultDeviceScreenControllerFactory factory{bench.devices, bench.service, bench.projects};
    ostrel_test::ScriptedAccessoryBuilder dialogs;
    std::unique_ptr<QtDeviceTab> tab;
};

} // namespace

// The picker's entries are 0 for the configuration, 1 for the monitor and 2 for the scope.
TEST(DeviceScopeTab, ThePickerSwitchesBetweenTheThreeScreensIncludingTheScope) {
    ScopeTab bench;
    QtDeviceTab& tab = *bench.tab;
    ASSERT_NE(tab.scopeScreen, nullptr);
    EXPECT_TRUE(shown(*tab.configurationScreen));
    EXPECT_FALSE(shown(*tab.monitorScreen));
    EXPECT_FALSE(shown(*tab.scopeScreen));

    tab.picker->click(2);
    EXPECT_EQ(tab.picker->getSelectedName(), "Scope");
    EXPECT_FALSE(shown(*tab.configurationScreen));
    EXPECT_FALSE(shown(*tab.monitorScreen));
    EXPECT_TRUE(shown(*tab.scopeScreen));
    // Shown, the scope screen took its controller's state.
    EXPECT_EQ(bench.scope().logSetupSelector->getValueList(), (std::vector<std::string>{"run"}));
    // The trigger choices come from the log setup: the empty entry for no trigger, then the
    // signals that are switched on. "Pulse" comes before "Ramp" although the setup was saved the
    // other way round, and "Vout" is missing.
    EXPECT_EQ(bench.scope().triggerSelector->getValueList(), (std::vector<std::string>{"", "Pulse", "Ramp"}));
    EXPECT_TRUE(bench.scope().playButton->enabled);

    // Away and back: only the scope screen wakes; its state arrives again.
    tab.unload();
    // The list is emptied by hand so that a newly arriving state can be seen. The kept state is
    // cleared along with it, because the screen leaves its widgets alone when a state looks
    // unchanged.
    bench.scope().logSetupSelector->setValueList({});
    bench.scope().state = {};
    tab.loaded();
    EXPECT_FALSE(tab.monitorScreen->active);
    EXPECT_EQ(bench.scope().logSetupSelector->getValueList(), (std::vector<std::string>{"run"}));

    tab.picker->click(1);
    EXPECT_TRUE(shown(*tab.monitorScreen));
    EXPECT_FALSE(shown(*tab.scopeScreen));
    tab.picker->click(0);
    EXPECT_TRUE(shown(*tab.configurationScreen));
    EXPECT_FALSE(tab.monitorScreen->active);
}

// A German user types the time span with a point, as everywhere in the studio: the unit captures that span.
TEST(DeviceScopeTab, ATimeSpanTypedInAGermanLocaleCapturesThatSpan) {
    // Declared before the tab, so the comma locale is already in force when the entries are
    // created and is lifted only after they are gone.
    ostrel_test::QtDecimalCommaLocale german;
    ScopeTab bench;
    QtDeviceTab& tab = *bench.tab;
    QtDeviceScopeScreen& scope = bench.scope();
    tab.picker->click(2);
    ASSERT_TRUE(showOnScreen(static_cast<QWidget*>(tab.getShowable())));
    // One sample every 2^4 x 100 ns = 1.6 us for 81 us: 50 samples.
    scope.rateSelector->comboBox->setCurrentIndex(4);
    typeInto(*scope.timeSpanEntry, "0.000081");
    QLabel* play = scope.playButton->label;
    QTest::mouseClick(play, Qt::LeftButton, Qt::NoModifier, play->rect().center());
    EXPECT_EQ(scope.playButton->getIcon(), "stop");
    EXPECT_DOUBLE_EQ(bench.bench.configuration().scopeDuration, 81e-6);
    // Each round moves the unit on by 10 us, lets the bench catch up and runs the pending poll.
    // The 81 us of the capture thus take several rounds, and the view appears in the round whose
    // poll finds the data.
    ASSERT_TRUE(ostrel_test::waitFor([&] {
        bench.bench.stack.unit->advance(std::chrono::microseconds(10));
        bench.bench.sync([] {});
        bench.assets.step();
        return scope.scopeView != nullptr;
    }));
    ASSERT_NE(scope.scopeView->viewer, nullptr);
    const QtWaveViewer& viewer = *scope.scopeView->viewer;
    ASSERT_EQ(viewer.waveLanes.size(), 2u);
    // 81 us / 1.6 us is 50.6, so 50 whole periods fit. A span read wrongly from the typed text
    // would change this number.
    EXPECT_EQ(viewer.waveLanes[1]->waves.front()->wave->size(), 50u);
    static_cast<QWidget*>(tab.getShowable())->hide();
}

// The whole chain over a running simulated unit: play on the scope screen captures the unit's signals, and the
// capture is shown from 0 and fitted.
TEST(DeviceScopeTab, PlayCapturesTheSimulatedUnitAndShowsTheCaptureFromZeroFitted) {
    ScopeTab bench;
    QtDeviceTab& tab = *bench.tab;
    QtDeviceScopeScreen& scope = bench.scope();
    tab.picker->click(2);
    // One sample every 2^4 x 100 ns = 1.6 us for 81 us: 50 samples, 78.4 us from the first to the last.
    scope.rateSelector->comboBox->setCurrentIndex(4);
    // Sets the text and runs the callback directly, so this part needs no window; the page is
    // shown only at the end.
    scope.timeSpanEntry->setText("81e-6");
    scope.playButton->leftPressCallback();
    EXPECT_EQ(scope.playButton->getIcon(), "stop");
    EXPECT_FALSE(scope.rateSelector->enabled);
    // The list's index is passed on as it is: 4 stands for one sample in 2^4 base periods of 100
    // ns.
    EXPECT_EQ(bench.bench.configuration().scopeDecimation, 4u);

    // Another screen shows while the capture runs: the poll goes on.
    tab.picker->click(0);
    ASSERT_TRUE(ostrel_test::waitFor([&] {
        bench.bench.stack.unit->advance(std::chrono::microseconds(10));
        bench.bench.sync([] {});
        bench.assets.step();
        return scope.scopeView != nullptr;
    }));
    ASSERT_NE(scope.scopeView->viewer, nullptr);
    // The reference stays good to the end of the test, as no further capture replaces the view.
    QtWaveViewer& viewer = *scope.scopeView->viewer;
    ASSERT_EQ(viewer.waveLanes.size(), 2u);
    EXPECT_EQ(viewer.waveLanes[0]->control.nameLabel->text().toStdString(), "Pulse");
    EXPECT_EQ(viewer.waveLanes[1]->control.nameLabel->text().toStdString(), "Ramp");
    const auto& wave = *viewer.waveLanes[1]->waves.front()->wave;
    ASSERT_EQ(wave.size(), 50u);
    EXPECT_DOUBLE_EQ(wave.times.front(), 0.0);
    EXPECT_NEAR(wave.times[1], 1.6e-6, 1e-9);
    EXPECT_NEAR(viewer.xAxis->dataMax, wave.times.back(), 1e-15);
    // Handed over: the button and inputs are back, and the poll has ended.
    bench.assets.step();
    EXPECT_EQ(scope.playButton->getIcon(), "play");
    EXPECT_TRUE(scope.rateSelector->enabled);
    // A further step must find nothing to arm again, or the poll would go on after the capture was
    // handed over.
    bench.assets.step();
    EXPECT_TRUE(bench.assets.pending.empty());

    // Shown, the capture is fitted to the view's size.
    tab.picker->click(2);
    QWidget* page = static_cast<QWidget*>(tab.getShowable());
    page->resize(1400, 800);
    page->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(page));
    // The width must be above zero as well as equal, since a fit that has not happened and a view
    // without a size would both be zero.
    ASSERT_TRUE(ostrel_test::waitFor([&] {
        bench.assets.step();
        QApplication::processEvents();
        return viewer.fittedWidth > 0.0 && viewer.fittedWidth == viewer.timeLane.getViewWidth();
    }));
    EXPECT_TRUE(waveviewer_test::showsFitOf(viewer.timeLane, wave.times.back()));
    page->hide();
}

namespace {

// The play button as the user presses it. A press within the button's short lock after the last one is not taken:
// the user presses again.
void pressPlay(QtDeviceScopeScreen& scope, const std::string& becomes) {
    // `becomes` must be the icon that the button does not show yet. If it showed already, the
    // first press could switch it away again.
    auto* button = static_cast<QWidget*>(scope.playButton->getShowable());
    ASSERT_TRUE(ostrel_test::waitFor([&] {
        QTest::mousePress(button, Qt::LeftButton);
        QTest::mouseRelease(button, Qt::LeftButton);
        return scope.playButton->getIcon() == becomes;
    }));
}

// The capture's view once it replaces `previous` (null for the first one); null when none comes.
QtDeviceScopeView* nextView(ScopeTab& bench, QWidget* previous, std::chrono::nanoseconds step) {
    QtDeviceScopeScreen& scope = bench.scope();
    // Guards against a reused address: once the old widget is deleted this turns null, so a new
    // widget placed at the same address still counts as different. With no previous view it is
    // null from the start, and any view will do.
    QPointer<QWidget> old(previous);
    const bool came = ostrel_test::waitFor([&] {
        bench.bench.stack.unit->advance(step);
        bench.bench.sync([] {});
        bench.assets.step();
        return scope.scopeView != nullptr && widgetOf(*scope.scopeView) != old.data();
    });
    // The screen keeps the ownership, so the pointer is good until the next capture replaces the
    // view.
    return came ? scope.scopeView.get() : nullptr;
}

} // namespace

// Every rate of the screen's list, chosen with the keyboard, the span typed and play pressed as the user does: the
// lanes hold forty samples a rate period apart with the unit's values, the pulse among them both high and low.
TEST(DeviceScopeTab, EveryRateOfTheListShowsTheSimulatedUnitsValues) {
    ScopeTab bench;
    QtDeviceTab& tab = *bench.tab;
    QtDeviceScopeScreen& scope = bench.scope();
    tab.picker->click(2);
    const ostrel::DeviceImage image = ostrel_test::testImage();
    // Gives the value expected at a tick, with the lowest bit cleared: at tick 7 a ramp of one
    // step a tick is expected as 6. The sample periods are even, so ticks counted from that 6
    // still give the right ramp values: 17 reads as 16, which is 6 + 10.
    auto model = [&](std::uint32_t address, std::uint64_t tick) {
        return ostrel::sampleSignal(*image.find(address), tick, [](std::uint32_t) { return 0u; }) & ~1U;
    };
    QWidget* previous = nullptr;
    for (int rate = 0; rate <= 8; ++rate) {
        // The list starts at entry 0, so the first round presses no key; after that each Down
        // moves on by one rate.
        if (rate > 0) {
            QTest::keyClick(scope.rateSelector->comboBox, Qt::Key_Down);
        }
        ASSERT_EQ(scope.rateSelector->comboBox->currentIndex(), rate);
        const std::uint64_t period = 10ULL << rate; // ticks of 10 ns
        // Room for forty samples: the forty-first ends the capture.
        // Typed with a decimal point, as the entry reads numbers in every locale.
        const std::string span = ostrel::number_text::general(40.5 * static_cast<double>(period) * 1e-8, 6);
        // The typed keys replace the selection. The spans run from 405 ticks at rate 0 to 103680
        // ticks at rate 8, so the six digits asked for hold them exactly.
        scope.timeSpanEntry->lineEdit->selectAll();
        QTest::keyClicks(scope.timeSpanEntry->lineEdit, QString::fromStdString(span));
        pressPlay(scope, "stop");
        EXPECT_EQ(bench.bench.configuration().scopeDecimation, static_cast<std::uint32_t>(rate));

        // `period` is in ticks of 10 ns, so 20 * period nanoseconds are two sample periods. The
        // 40.5 periods of a capture need about 21 rounds.
        QtDeviceScopeView* view = nextView(bench, previous, std::chrono::nanoseconds(20 * period));
        ASSERT_NE(view, nullptr) << "rate " << rate;
        previous = widgetOf(*view);
        ASSERT_NE(view->viewer, nullptr) << view->noticeText();
        ASSERT_EQ(view->viewer->waveLanes.size(), 2u);
        const wave_viewer::Wave& pulse = *view->viewer->waveLanes[0]->waves.front()->wave;
        const wave_viewer::Wave& ramp = *view->viewer->waveLanes[1]->waves.front()->wave;
        ASSERT_EQ(ramp.size(), 40u) << "rate " << rate;
        ASSERT_EQ(pulse.size(), 40u);
        // The view starts at 0; the ramp, one step a tick for 1 ms, says where in its period the capture began.
        const auto first = static_cast<std::uint64_t>(ramp.values[0]);
        std::set<double> levels;
        for (std::size_t k = 0; k < ramp.size(); ++k) {
            // The ticks are worked out from the ramp's first value, so the comparison does not
            // depend on when in the ramp's period the capture began.
            const std::uint64_t tick = first + k * period;
            EXPECT_NEAR(ramp.times[k], static_cast<double>(k * period) * 1e-8, 1e-12) << rate << " " << k;
            EXPECT_EQ(ramp.values[k], model(ostrel_test::kRamp, tick)) << rate << " " << k;
            // The pulse is shown as 1 or 0, whatever nonzero value the model gives for high.
            EXPECT_EQ(pulse.values[k], model(ostrel_test::kSquare, tick) != 0 ? 1.0 : 0.0) << rate << " " << k;
            levels.insert(pulse.values[k]);
        }
        // Both levels must occur, or a pulse stuck at one value could agree with the model without
        // testing an edge.
        EXPECT_EQ(levels, (std::set<double>{0.0, 1.0})) << "rate " << rate;
        EXPECT_TRUE(bench.dialogs.messagesOf(MessageKind::Warning).empty());
        // The next round needs unlocked inputs and a button that shows "play". While this capture
        // still ran, the key press would not change the rate and pressPlay() would stop the
        // capture instead of starting one.
        ASSERT_TRUE(ostrel_test::waitFor([&] {
            bench.assets.step();
            return scope.playButton->getIcon() == "play";
        }));
    }
}

// Stopped before any sample came, the capture says why it is empty, in the view and in a message.
TEST(DeviceScopeTab, AnEmptyCaptureSaysWhyInTheViewAndInAMessage) {
    ScopeTab bench;
    // Undoes the run that ScopeTab started. The unit's time can still be advanced, but no samples
    // come.
    bench.bench.sync([&] { bench.bench.controller().stopRun(); });
    QtDeviceScopeScreen& scope = bench.scope();
    bench.tab->picker->click(2);
    pressPlay(scope, "stop");
    for (int i = 0; i < 3; ++i) {
        bench.bench.stack.unit->advance(std::chrono::microseconds(10));
        bench.bench.sync([] {});
        bench.assets.step();
    }
    EXPECT_EQ(scope.scopeView, nullptr) << "nothing to show while it waits";
    // The second press stops the waiting capture, and the stop is what brings an empty result to
    // the screen.
    pressPlay(scope, "play");
    // A step of zero leaves the unit's time where it is; only the bench and the poll have to move
    // to deliver the result.
    QtDeviceScopeView* view = nextView(bench, nullptr, std::chrono::nanoseconds(0));
    ASSERT_NE(view, nullptr);
    const std::string why =
        "The unit is not running, so it sent no samples. Start it with the run button, then capture.";
    // The view joins the general text and the reason with a line break, while the message below
    // carries the reason alone.
    EXPECT_EQ(view->noticeText(), std::string(QtDeviceScopeView::kEmptyText) + "\n" + why);
    const auto told = bench.dialogs.messagesOf(MessageKind::Warning);
    ASSERT_EQ(told.size(), 1u);
    EXPECT_EQ(told.front().title, "Scope");
    EXPECT_EQ(told.front().text, why);
}
