#include <gtest/gtest.h>

#include <QTest>
#include <QWidget>

#include <string>
#include <vector>

#include "model/catalogue/MonitorItemsSpec.h"
#include "tabs/qt/circuit/QtToolBar.h"
#include "tabs/qt/monitor/MonitorToolBarController.h"
#include "widgets/qt/ThemedClockManager.h"
#include "widgets/qt/layout/QtVBoxLayoutNM.h"

namespace {

using Button = MonitorToolBarController::Button;

// The monitor tab's bar on screen, over an editor that takes every asked state and reports it back.
class MonitorToolBarControllerTest : public testing::Test {
protected:
    // The members are complete before this body runs, so the bar can be put in the window here. A
    // constructor cannot hold an ASSERT, hence the EXPECT on the window.
    MonitorToolBarControllerTest() {
        tab.resize(900, 200);
        auto* column = new QtVBoxLayoutNM(&tab);
        column->addWidget(static_cast<QWidget*>(bar.getShowable()));
        column->addStretch(1);
        tab.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&tab));
        // The tab shows the editor's first state, the move mode.
        controller.editorStateUpdate({0, 0});
    }

    // Serves as the controller's callback and is also called by tests to play a change made by the
    // editor. For a click, the report comes back while the controller is still handling the press.
    void ask(EditorState state) {
        asked.push_back(state);
        controller.editorStateUpdate(state);
    }

    void press(Button button) {
        QTest::mouseClick(static_cast<QWidget*>(controller.item(button).getShowable()), Qt::LeftButton);
    }

    // The lit buttons; each button's picture says whether it is lit.
    std::vector<Button> lit() {
        // Indexed by the button's number, so it must follow the order of Button and have an entry
        // for all of them. Entry 4, for example, must read "monitor_plot_gray" while off.
        static const std::vector<std::string> icons{"monitor_dmeas", "monitor_dact", "monitor_aact", "monitor_ameas",
                                                    "monitor_plot"};
        std::vector<Button> on;
        for (std::size_t i = 0; i < MonitorToolBarController::kButtonCount; ++i) {
            const auto button = static_cast<Button>(i);
            QtToolBarItem& item = controller.item(button);
            EXPECT_EQ(item.button->getIcon(), icons[i] + (item.isActive() ? "_blue" : "_gray"));
            if (item.isActive()) {
                on.push_back(button);
            }
        }
        return on;
    }

    ostrel_test::ThemedClockManager assets;
    std::vector<EditorState> asked;
    QWidget tab;
    QtToolBar bar;
    // Declared last because it is built on the bar and the assets, and its callback writes to
    // asked.
    MonitorToolBarController controller{[this](EditorState state) { ask(state); }, bar, assets};
};

TEST_F(MonitorToolBarControllerTest, FiveButtonsOnTheLeftAllOff) {
    EXPECT_TRUE(lit().empty());
    // Stops on a wrong count, since itemAt() gives null past the end and the loop dereferences it.
    ASSERT_EQ(bar.leftGroup->count(), 5);
    EXPECT_EQ(bar.centerGroup->count(), 0);
    EXPECT_EQ(bar.rightGroup->count(), 0);
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(bar.leftGroup->itemAt(i)->widget(), controller.item(static_cast<Button>(i)).getShowable()) << i;
    }
    EXPECT_TRUE(asked.empty()) << "building the bar asks the editor for nothing";
}

TEST_F(MonitorToolBarControllerTest, TheEditorsStateLightsTheButtonOfTheKindBeingPlaced) {
    struct Case {
        EditorState state;
        std::vector<Button> lit;
    };
    // Only mode 1 with a known index lights a button; index 5, or modes 0, 2 and -1, light none.
    // The cases run on one controller without a reset, so they also show that the previous button
    // goes off.
    const std::vector<Case> cases{
        {{1, MonitorItemsSpec::Plot}, {MonitorToolBarController::PLOT}},
        {{1, MonitorItemsSpec::AnalogMeasurement}, {MonitorToolBarController::ANALOG_MEASUREMENT}},
        {{1, MonitorItemsSpec::AnalogActuator}, {MonitorToolBarController::ANALOG_ACTUATOR}},
        {{1, MonitorItemsSpec::DigitalMeasurement}, {MonitorToolBarController::DIGITAL_MEASUREMENT}},
        {{0, MonitorItemsSpec::Plot}, {}},
        {{1, 5}, {}},
        {{2, 0}, {}},
        {{-1, 1}, {}},
    };
    asked.clear();
    for (const Case& c : cases) {
        // Calls the controller directly and not through ask(), which would itself add to the list
        // that must stay empty.
        controller.editorStateUpdate(c.state);
        EXPECT_EQ(lit(), c.lit) << c.state.mode << "/" << c.state.itemIndex;
    }
    EXPECT_TRUE(asked.empty()) << "showing a state asks for none";
}

TEST_F(MonitorToolBarControllerTest, PressesAskToPlaceAKindAndTheReportedModeDecidesWhatIsLit) {
    asked.clear();
    press(MonitorToolBarController::PLOT);
    EXPECT_EQ(lit(), std::vector<Button>{MonitorToolBarController::PLOT});
    press(MonitorToolBarController::PLOT); // pressed again: back to moving
    EXPECT_TRUE(lit().empty());
    // The actuator before the measurement in the bar, numbered after it in the catalogue.
    press(MonitorToolBarController::ANALOG_ACTUATOR);
    press(MonitorToolBarController::DIGITAL_ACTUATOR); // the old one goes off without asking for the move mode
    EXPECT_EQ(lit(), std::vector<Button>{MonitorToolBarController::DIGITAL_ACTUATOR});
    ask({0, 0}); // a placement that ends by itself, or Escape
    EXPECT_TRUE(lit().empty());
    // Four clicks and one direct ask() make five entries. Going from one actuator to the other
    // adds no {0, 0} between them.
    const std::vector<EditorState> expected{{1, MonitorItemsSpec::Plot},
                                            {0, 0},
                                            {1, MonitorItemsSpec::AnalogActuator},
                                            {1, MonitorItemsSpec::DigitalActuator},
                                            {0, 0}};
    EXPECT_EQ(asked, expected);
    // The button's picture is at position 2 of the icon list while the catalogue index is 3, so
    // the position cannot stand in for the index.
    EXPECT_EQ(MonitorToolBarController::itemIndexOf(MonitorToolBarController::ANALOG_ACTUATOR), 3u);
}

} // namespace
