/*
 * Drives a control bar through reported states and mouse presses, then reads back its labels, icon
 * and tool tip. States reach the bar by setState or through the controller it is given; presses go
 * through the run button's label and end up in a controller that records them. The bar takes its
 * time from the fixture's clock, which moves only when a test advances it, so the cooldown after a
 * press is tested without waiting. Widgets mostly stay unshown; only the test of the cut error
 * text opens the window, because it needs real widths.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QHelpEvent>
#include <QLabel>
#include <QTest>
#include <QToolTip>
#include <QWidget>

#include <chrono>
#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "shell/qt/QtControlBar.h"
#include "ui/ControlBarControllerBase.h"
#include "widgets/qt/LightThemeManager.h"
#include "widgets/qt/ShownToolTip.h"

namespace {

using ostrel_test::lightTheme;
using State = ControlBar::BarState;

// Records the presses and never touches the bar, so whatever the bar shows right after a press is
// its own expectation and not an answer from here.
class RecordingController : public ControlBarControllerBase {
public:
    void clickPlayCallback() override { calls.push_back("play"); }
    void clickStopCallback() override { calls.push_back("stop"); }
    const ControlBar::BarState& getBarState() const override { return state; }

    ControlBar::BarState state;
    std::vector<std::string> calls;
};

State barState(int state, const std::string& device = "dev", const std::string& project = "proj", double elapsed = 0.0,
               double progress = 0.0) {
    State s;
    s.state = state;
    s.elapsedSeconds = elapsed;
    s.progress = progress;
    s.deviceName = device;
    s.projectName = project;
    return s;
}

class QtControlBarTest : public testing::Test {
protected:
    QtControlBarTest() : bar(lightTheme(), [this] { return now; }), root(static_cast<QWidget*>(bar.getShowable())) {
        bar.setController(&controller);
    }

    // The cast is needed because a duration in floating-point seconds does not convert implicitly
    // to the clock's whole ticks.
    void advance(double seconds) {
        now += std::chrono::duration_cast<std::chrono::system_clock::duration>(std::chrono::duration<double>(seconds));
    }
    // A real mouse event, so that Qt withholds it from a disabled button just as it would for a
    // user.
    void press() { QTest::mousePress(runLabel(), Qt::LeftButton); }
    QLabel* runLabel() { return static_cast<QLabel*>(bar.runButton->getShowable()); }
    QWidget* logoWidget() { return static_cast<QWidget*>(bar.logo->getShowable()); }
    std::string status() const { return bar.statusLabel->text().toStdString(); }
    std::string time() const { return bar.timeLabel->text().toStdString(); }

    // The order of these members matters: the bar's clock reads `now` and the bar holds a pointer
    // to `controller`, so both are built before it and destroyed after it, and `root` is taken
    // from the finished bar.
    std::chrono::system_clock::time_point now{std::chrono::hours(1000)};
    RecordingController controller;
    QtControlBar bar;
    QWidget* root;
};

TEST_F(QtControlBarTest, EachStateShowsItsTextLogoAndButton) {
    struct Case {
        State state;
        std::string text;
        bool logo;
        std::string icon;
        bool enabled;
    };
    // The rows run in order on one bar. State 0 comes again before the unknown state 9 because
    // state 5 left the button disabled; only after that can "stop" and enabled show that 9 changed
    // nothing. Progress is cut, not rounded: 0.456 gives 45%.
    const std::vector<Case> cases{
        {barState(0), "dev/proj   Running", false, "stop", true},
        {barState(1), "dev/proj   Paused", false, "play", true},
        {barState(2), "dev/proj   Stopped", false, "play", true},
        {barState(3, "dev", "proj", 0.0, 0.456), "dev/proj   Booting...45%", false, "play_disabled", false},
        {barState(4, "dev", ""), "dev/(No Project)", false, "play_disabled", false},
        {barState(5, "", ""), "", true, "play_disabled", false},
        {barState(0), "dev/proj   Running", false, "stop", true},
        // A state the bar does not know empties the text and leaves the button as it was.
        {barState(9), "", false, "stop", true},
    };
    for (const Case& c : cases) {
        bar.setState(c.state);
        SCOPED_TRACE(c.text);
        EXPECT_EQ(status(), c.text);
        // Asks whether the widget would show if the root did; plain isVisible would be false for
        // all of them, as the root is not shown here.
        EXPECT_EQ(logoWidget()->isVisibleTo(root), c.logo);
        EXPECT_EQ(bar.statusLabel->isVisibleTo(root), !c.logo);
        EXPECT_EQ(bar.runButton->getIcon(), c.icon);
        EXPECT_EQ(bar.runButton->enabled, c.enabled);
    }
}

TEST_F(QtControlBarTest, RunTimeIsRoundedToWholeSecondsWithHoursAsLongAsNeeded) {
    // Rounding comes before the split into hours, minutes and seconds: 359999.6 becomes 360000,
    // which is 100:00:00 and not 99:59:60. Negative and NaN times count as zero.
    const std::vector<std::pair<double, std::string>> cases{
        {0.0, "00:00:00"},
        {0.5, "00:00:01"},
        {3725.4, "01:02:05"},
        {359999.6, "100:00:00"},
        {3600000.0, "1000:00:00"},
        {-3.0, "00:00:00"},
        {std::numeric_limits<double>::quiet_NaN(), "00:00:00"},
    };
    for (const auto& [seconds, text] : cases) {
        bar.setState(barState(0, "dev", "proj", seconds));
        EXPECT_EQ(time(), text) << seconds;
    }
}

TEST_F(QtControlBarTest, ShowsTheControllersStateAsSoonAsItIsGiven) {
    RecordingController other;
    // Set before the handover, since the bar reads the state while taking the controller; no
    // setState follows.
    other.state = barState(2, "bench", "demo", 61.0);
    bar.setController(&other);
    EXPECT_EQ(status(), "bench/demo   Stopped");
    EXPECT_EQ(time(), "00:01:01");
    EXPECT_EQ(bar.getController(), &other);
}

TEST_F(QtControlBarTest, PlayShowsRunningAtOnceAndIgnoresTheUnitForHalfASecond) {
    bar.setState(barState(2, "dev", "proj", 12.0));
    press();
    EXPECT_EQ(controller.calls, (std::vector<std::string>{"play"}));
    EXPECT_EQ(status(), "dev/proj   Running");
    EXPECT_EQ(bar.runButton->getIcon(), "stop");
    // The expected state keeps the run time last reported, here 12 seconds.
    EXPECT_EQ(time(), "00:00:12");

    // A second press and the unit's late report within the cooldown change nothing.
    advance(0.3);
    press();
    bar.setState(barState(2));
    EXPECT_EQ(controller.calls.size(), 1u);
    EXPECT_EQ(status(), "dev/proj   Running");

    // After it the unit's real state shows.
    advance(0.3);
    // Now 0.6 seconds after the first press but only 0.3 after the second: the report gets through
    // because an ignored press does not start the cooldown anew.
    bar.setState(barState(2));
    EXPECT_EQ(status(), "dev/proj   Stopped");
}

TEST_F(QtControlBarTest, StopShowsStoppedAtOnceAndOtherIconsOnlyStartTheCooldown) {
    bar.setState(barState(0));
    press();
    EXPECT_EQ(controller.calls, (std::vector<std::string>{"stop"}));
    EXPECT_EQ(status(), "dev/proj   Stopped");
    EXPECT_EQ(bar.runButton->getIcon(), "play");

    // Lets the cooldown of the stop press run out, or the booting state would be ignored.
    advance(0.6);
    bar.setState(barState(3, "dev", "proj", 0.0, 0.1));
    // Disabled: the press does not reach the bar at all.
    press();
    EXPECT_EQ(controller.calls.size(), 1u);
    // Only 0.1 seconds after the press on the disabled button, so the 20% below also shows that
    // this press started no cooldown.
    advance(0.1);
    bar.setState(barState(3, "dev", "proj", 0.0, 0.2));
    EXPECT_EQ(status(), "dev/proj   Booting...20%");
}

TEST_F(QtControlBarTest, APressWithoutAControllerStillShowsTheExpectedState) {
    bar.setController(nullptr);
    bar.setState(barState(1));
    press();
    EXPECT_EQ(status(), "dev/proj   Running");
    EXPECT_TRUE(controller.calls.empty());
}

TEST_F(QtControlBarTest, ALostUnitAndARefusedImageAreShownToTheUser) {
    State lost = barState(4);
    // The flag outranks the state's own text: state 4 alone would not say "Connection lost", and
    // the project name is dropped too.
    lost.lost = true;
    bar.setState(lost);
    EXPECT_EQ(status(), "dev   Connection lost");
    EXPECT_TRUE(bar.statusLabel->styleSheet().contains("#EE0000"));
    EXPECT_EQ(bar.runButton->getIcon(), "play_disabled");
    EXPECT_FALSE(bar.runButton->enabled);
    EXPECT_FALSE(bar.errorLabel->isVisibleTo(root));

    State refused = barState(2);
    refused.bootError = "The image was built for another kind of unit.";
    bar.setState(refused);
    EXPECT_EQ(status(), "dev/proj   Stopped");
    EXPECT_FALSE(bar.statusLabel->styleSheet().contains("#EE0000"));
    EXPECT_TRUE(bar.runButton->enabled);
    ASSERT_TRUE(bar.errorLabel->isVisibleTo(root));
    EXPECT_EQ(bar.errorLabel->toolTip().toStdString(), refused.bootError);
    // The label puts three spaces before the reason to set it off from the status; the tool tip
    // carries the bare reason.
    EXPECT_EQ(bar.errorLabel->fullText().toStdString(), "   " + refused.bootError);

    // A long reason is cut to the room the bar has, without widening the window; the whole of it stays in the
    // tool tip.
    refused.bootError = std::string(400, 'x');
    bar.setState(refused);
    const int width = 100 * lightTheme().getmPx();
    // Checked before resizing, because a widget cannot be made narrower than its minimum, and a
    // 400-letter reason must not raise that.
    EXPECT_LE(root->minimumSizeHint().width(), width);
    root->resize(width, root->height());
    root->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(root));
    EXPECT_GT(bar.errorLabel->width(), 0);
    EXPECT_LE(bar.errorLabel->fontMetrics().horizontalAdvance(bar.errorLabel->text()), bar.errorLabel->width());
    EXPECT_TRUE(bar.errorLabel->text().endsWith(QString::fromUtf8("\u2026")));
    EXPECT_EQ(bar.errorLabel->toolTip().size(), 400);

    // Hovered, the cut reason's tool tip reads on the screen: the line's transparent look does not reach it.
    refused.bootError = "The image was built for another kind of unit, and the unit refused it at the boot line: " +
                        std::string(60, 'x');
    bar.setState(refused);
    const QPoint at = bar.errorLabel->rect().center();
    // Sent straight to the label, which spares the test from moving the pointer and waiting out
    // the hover delay.
    QHelpEvent hover(QEvent::ToolTip, at, bar.errorLabel->mapToGlobal(at));
    QApplication::sendEvent(bar.errorLabel, &hover);
    // The tip may be drawn some time after the event, so the event loop runs until it reads as
    // text, for 30 seconds at most.
    EXPECT_TRUE(QTest::qWaitFor(
        [] {
            QLabel* tip = shown_tool_tip::tip();
            return tip != nullptr && shown_tool_tip::readsAsText(*tip);
        },
        30000))
        << "the tool tip is not drawn as readable text";
    EXPECT_EQ(shown_tool_tip::text(), refused.bootError);
    QToolTip::hideText();
    root->hide();

    bar.setState(barState(2));
    EXPECT_FALSE(bar.errorLabel->isVisibleTo(root));
}

TEST_F(QtControlBarTest, AWriteFaultShowsWhereTheBootErrorWouldWhenThereIsNone) {
    State running = barState(0);
    running.writeFault = "The unit did not confirm 3 register writes (the last: READ_BACK_CFG); the link to it may be "
                         "overloaded or broken.";
    bar.setState(running);
    EXPECT_EQ(status(), "dev/proj   Running");
    ASSERT_TRUE(bar.errorLabel->isVisibleTo(root));
    EXPECT_EQ(bar.errorLabel->fullText().toStdString(), "   " + running.writeFault);

    running.bootError = "The image was built for another kind of unit.";
    bar.setState(running);
    EXPECT_EQ(bar.errorLabel->fullText().toStdString(), "   " + running.bootError) << "the boot error first";

    running.bootError.clear();
    // The write fault is still set here, so it is the lost flag that hides the label, not a lack
    // of text.
    running.lost = true;
    bar.setState(running);
    EXPECT_FALSE(bar.errorLabel->isVisibleTo(root)) << "a lost unit says so itself";
}

TEST(QtControlBarLifetimeTest, OperationsSkipWidgetsThatAreGone) {
    QtControlBar bar(lightTheme());
    // Deleting the root takes its child widgets along, as Qt parents own their children. The bar
    // object outlives them, so setState below has to notice that they are gone; the test passes by
    // not crashing there.
    delete static_cast<QWidget*>(bar.getShowable());
    EXPECT_EQ(bar.getShowable(), nullptr);
    bar.setState(barState(0));
}

} // namespace
