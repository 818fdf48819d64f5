/*
 * Presses the buttons of a real tool bar and the rows of a real library, and checks which buttons
 * light, which states are asked for and when the panel shows. The fixture plays the editor: both
 * the controller and the library call ask(), which records the state and hands it straight back to
 * editorStateUpdate(), and that report decides which mode button is lit. A test that calls
 * editorStateUpdate() itself shows a state without recording one.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QTest>
#include <QWidget>

#include <memory>
#include <string>
#include <vector>

#include "model/catalogue/CircuitItemsSpec.h"
#include "tabs/qt/circuit/CircuitLibrary.h"
#include "tabs/qt/circuit/CircuitToolBarController.h"
#include "tabs/qt/circuit/QtToolBar.h"
#include "widgets/qt/ThemedClockManager.h"
#include "widgets/qt/layout/QtVBoxLayoutNM.h"

namespace {

using namespace circuit_toolbar;
using CircuitButton = circuit_toolbar::Button;
using ostrel_test::ThemedClockManager;

// The tab's bar and library on screen, over an editor that takes every asked state and reports it back, as the
// circuit editor does through the callback the tab registers.
class CircuitToolBarControllerTest : public testing::Test {
protected:
    CircuitToolBarControllerTest() {
        tab.resize(1100, 500);
        auto* column = new QtVBoxLayoutNM(&tab);
        column->addWidget(static_cast<QWidget*>(bar.getShowable()));
        column->addWidget(&boardRow, 1);
        auto* panel = static_cast<QWidget*>(library.getShowable());
        panel->setParent(&boardRow);
        // Hidden explicitly, as it would otherwise come up with the tab; the tests start from a
        // closed panel and an unlit Library button.
        panel->hide();
        tab.show();
        // EXPECT, because googletest's fatal assertions cannot be used in a constructor.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&tab));
    }

    void ask(EditorState state) {
        asked.push_back(state);
        controller.editorStateUpdate(state);
    }

    void press(CircuitButton button) {
        QTest::mouseClick(static_cast<QWidget*>(controller.item(button).getShowable()), Qt::LeftButton);
    }

    // Also checks each button's icon against its active flag. The index serves both as the enum
    // value and as the place in buttons(), so the two must keep the same order; the result follows
    // it too, which is why Library is expected before Wire.
    std::vector<CircuitButton> lit() {
        std::vector<CircuitButton> on;
        for (std::size_t i = 0; i < buttonCount; ++i) {
            const auto button = static_cast<CircuitButton>(i);
            QtToolBarItem& item = controller.item(button);
            EXPECT_EQ(item.button->getIcon(), item.isActive() ? buttons()[i].onIcon : buttons()[i].offIcon);
            if (item.isActive()) {
                on.push_back(button);
            }
        }
        return on;
    }

    bool panelShown() { return static_cast<QWidget*>(library.getShowable())->isVisible(); }

    ThemedClockManager assets;
    const CircuitItemsSpec catalogue;
    std::vector<EditorState> asked;
    QWidget tab;
    // Declared after tab, which becomes its parent through the layout, so it is destroyed first
    // and leaves the tab's children; otherwise the tab would try to delete a member.
    QWidget boardRow;
    QtToolBar bar;
    // The callback reaches the controller, which is built after the library and destroyed before
    // it, so the library must not ask for a state while it is being constructed or destroyed.
    CircuitLibrary library{[this](EditorState state) { ask(state); }, assets, catalogue};
    CircuitToolBarController controller{[this](EditorState state) { ask(state); }, bar, assets, library};
};

TEST_F(CircuitToolBarControllerTest, TwelveButtonsAllOffInTheirGroups) {
    EXPECT_TRUE(lit().empty());
    EXPECT_EQ(bar.leftGroup->count(), 8);
    EXPECT_EQ(bar.centerGroup->count(), 2);
    EXPECT_EQ(bar.rightGroup->count(), 2);
    EXPECT_EQ(bar.centerGroup->itemAt(0)->widget(), controller.item(FitZoom).getShowable());
    EXPECT_EQ(bar.rightGroup->itemAt(1)->widget(), controller.item(Verify).getShowable());
    EXPECT_EQ(bar.leftGroup->itemAt(0)->widget(), controller.item(Library).getShowable());
}

TEST_F(CircuitToolBarControllerTest, TheEditorsStateLightsItsButtonOnly) {
    struct Case {
        EditorState state;
        std::vector<CircuitButton> lit;
    };
    // The cases run on one controller without a reset, so each also checks that the previous light
    // goes out. Every state that lights nothing follows one that lit a button: Resistor shares
    // mode 4 with Label but has no button, so Label goes dark, and the unmatched modes 9 and -3
    // put out Verify and Lock.
    const std::vector<Case> cases{
        {{1, 0}, {Wire}},
        {{4, CircuitItemsSpec::Label}, {Label}},
        {{4, CircuitItemsSpec::Resistor}, {}},
        {{3, 0}, {FitZoom}},
        {{0, 0}, {}},
        {{6, 0}, {Verify}},
        {{9, 0}, {}},
        {{5, 0}, {Lock}},
        {{-3, 0}, {}},
    };
    for (const Case& c : cases) {
        controller.editorStateUpdate(c.state);
        EXPECT_EQ(lit(), c.lit) << c.state.mode << "/" << c.state.itemIndex;
    }
    EXPECT_TRUE(asked.empty()) << "showing a state asks for none";
}

TEST_F(CircuitToolBarControllerTest, PressesAskForModesAndTheReportedModeDecidesWhatIsLit) {
    press(Ground);
    EXPECT_EQ(lit(), std::vector<CircuitButton>{Ground});
    press(Wire); // the old button goes off without asking for the move mode
    EXPECT_EQ(lit(), std::vector<CircuitButton>{Wire});
    press(Wire); // the lit button pressed again returns to moving
    EXPECT_TRUE(lit().empty());
    press(SelectionZoom);
    ask({0, 0}); // a mode that ends by itself
    EXPECT_TRUE(lit().empty());
    press(Lock);
    press(Verify);
    // Six presses and one direct ask make seven states. The first {0, 0} comes from the second
    // press of Wire, the other from the direct ask; going from Ground to Wire or from Lock to
    // Verify adds none.
    const std::vector<EditorState> expected{
        {4, CircuitItemsSpec::Ground}, {1, 0}, {0, 0}, {2, 0}, {0, 0}, {5, 0}, {6, 0},
    };
    EXPECT_EQ(asked, expected);
    EXPECT_EQ(lit(), std::vector<CircuitButton>{Verify});
}

TEST_F(CircuitToolBarControllerTest, TheLibraryButtonOnlyShowsAndHidesThePanel) {
    press(Wire);
    asked.clear();
    EXPECT_FALSE(panelShown());
    press(Library);
    EXPECT_TRUE(panelShown());
    EXPECT_EQ(lit(), (std::vector<CircuitButton>{Library, Wire}));

    // A component chosen in the library lights no mode button and leaves the library button alone.
    assets.advance(20);
    TreeNode* passive = library.tree->findNodeById({"root", "Passive"});
    auto* row = static_cast<QWidget*>(passive->graphics->getShowable());
    // The first click selects the folder and the second opens it, so that the Resistor row can be
    // clicked. Each asks for {0, 0}, which already puts Wire out.
    QTest::mouseClick(row, Qt::LeftButton, Qt::NoModifier, row->rect().center());
    QTest::mouseClick(row, Qt::LeftButton, Qt::NoModifier, row->rect().center());
    auto* resistor =
        static_cast<QWidget*>(library.tree->findNodeById({"root", "Passive", "Resistor"})->graphics->getShowable());
    QTest::mouseClick(resistor, Qt::LeftButton, Qt::NoModifier, resistor->rect().center());
    EXPECT_EQ(asked.back(), (EditorState{4, CircuitItemsSpec::Resistor}));
    EXPECT_EQ(lit(), std::vector<CircuitButton>{Library});

    press(Library);
    EXPECT_FALSE(panelShown());
    EXPECT_TRUE(lit().empty());
    // Two folder clicks and the Resistor click make the three, counted since the list was cleared
    // after the press of Wire.
    EXPECT_EQ(asked.size(), 3u) << "the library button asks the editor for nothing";
}

} // namespace
