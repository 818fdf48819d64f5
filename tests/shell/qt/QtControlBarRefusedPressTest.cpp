#include <gtest/gtest.h>

#include <QLabel>
#include <QTest>

#include <chrono>
#include <functional>
#include <string>

#include "shell/qt/QtControlBar.h"
#include "ui/ControlBarControllerBase.h"
#include "widgets/qt/LightThemeManager.h"

namespace {

using State = ControlBar::BarState;

State stateOfBar(int state) {
    State s;
    s.state = state;
    s.deviceName = "dev";
    s.projectName = "proj";
    return s;
}

// A controller that answers each press as it is told: by showing a state on its bar (as one that refuses the
// press does), or by showing nothing until its next refresh (as one that queues the press does).
class AnsweringController : public ControlBarControllerBase {
public:
    void clickPlayCallback() override { answer(); }
    void clickStopCallback() override { answer(); }
    const ControlBar::BarState& getBarState() const override { return state; }

    void answer() {
        if (shows) {
            getControlBar()->setState(state);
        }
    }

    ControlBar::BarState state;
    bool shows = false;
};

} // namespace

// The bar shows what a press should bring at once, unless the controller has just shown what is true: a refused Run
// never shows "Running", and a refused Stop never shows "Stopped".
TEST(QtControlBarRefusedPress, AStateTheControllerShowsWhileTakingThePressIsNotCoveredByTheExpectedOne) {
    const struct {
        int shownBefore;
        bool controllerShows;
        std::string expected;
    } cases[] = {
        {2, false, "dev/proj   Running"},
        {2, true, "dev/proj   Stopped"},
        {0, false, "dev/proj   Stopped"},
        {0, true, "dev/proj   Running"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.expected + (c.controllerShows ? " (shown by the controller)" : " (expected)"));
        std::chrono::system_clock::time_point now{std::chrono::hours(1000)};
        QtControlBar bar(ostrel_test::lightTheme(), [&now] { return now; });
        AnsweringController controller;
        controller.state = stateOfBar(c.shownBefore);
        controller.shows = c.controllerShows;
        bar.setController(&controller);
        ASSERT_EQ(bar.lastState.state, c.shownBefore);

        QTest::mousePress(static_cast<QLabel*>(bar.runButton->getShowable()), Qt::LeftButton);
        EXPECT_EQ(bar.statusLabel->text().toStdString(), c.expected);
    }
}
