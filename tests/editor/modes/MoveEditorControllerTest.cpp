/*
 * Tests the move mode: selecting, dragging, resizing, rotating, deleting, copying and pasting, and
 * the context menus. The fixture registers a real controller for mode 0 and feeds it widget, board
 * and key events directly, with the cursor read from the recording board. Changes during a drag or
 * resize reach just the widgets; the release commits them, which adds one save and one history
 * entry and rebuilds the widgets. For that reason the tests look widgets up by name again after a
 * commit, and the selection is a set of names. Undo and redo are sent through the adapter instead.
 */
#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>
#include <vector>

#include "editor/DesignClipboard.h"
#include "editor/ModeTestSupport.h"
#include "editor/modes/MoveEditorController.h"
#include "support/DecimalCommaLocale.h"

using editor_test::ModeStack;

namespace {

using Names = std::set<std::string>;

class MoveModeTest : public testing::Test, public ModeStack {
protected:
    // The map has to hold the controller before a test calls load, which builds the editor from
    // it.
    MoveModeTest() { controllers[0] = &move; }

    void loadThree() { load({resistor("R1", 0, 0), resistor("R2", 10, 0), resistor("R3", 20, 0)}); }
    void widget(const std::string& name, WidgetEvent event) { move.receiveEvent(name, event); }
    void boardEvent(BoardEventType type) { move.receiveEvent(BoardEvent{type, {}, 0.0}); }
    void cursor(double x, double y) { board.cursor = {x, y}; }
    // Modifiers such as Control in Control+C come with the key event itself, whereas the Control
    // key held during a click is a state the controller keeps from separate press and release
    // events, sent by control().
    void key(std::int32_t code, std::uint32_t modifiers = 0, bool released = false) {
        move.keyEvent({code, modifiers, released});
    }
    void control(bool down) { key(KeyCode::Control, 0, !down); }
    // Toggles each name, so it adds to what is already selected and would take out a name that is
    // selected before the call.
    void selectByControl(const std::vector<std::string>& names) {
        control(true);
        for (const std::string& name : names) {
            widget(name, WidgetEvent::LeftPress);
            widget(name, WidgetEvent::LeftRelease);
        }
        control(false);
    }

    // Declared before move, which is constructed with it.
    DesignClipboard clipboard;
    MoveEditorController move{graphics, clipboard, builder};
};

TEST_F(MoveModeTest, AClickNarrowsTheSelectionWhileADragMovesAllOfItWithOneCommit) {
    loadThree();
    selectByControl({"R1", "R2", "R3"});
    ASSERT_EQ(move.getSelection(), (Names{"R1", "R2", "R3"}));

    // Press and release without moving: only the pressed widget stays selected, nothing is saved.
    widget("R2", WidgetEvent::LeftPress);
    widget("R2", WidgetEvent::LeftRelease);
    EXPECT_EQ(move.getSelection(), (Names{"R2"}));
    EXPECT_TRUE(resources.saved.empty());

    // Press, move by one grid step (the cursor rounds to the grid), release: all move by whole steps, one commit.
    selectByControl({"R1", "R3"});
    // Only R2 was selected, so toggling R1 and R3 has made it three. The cursor rounds to (10, 0)
    // at the press and to (11, -1) at both moves. The shift is therefore (1, -1) for every widget,
    // and the second move, in the same grid cell, adds nothing.
    cursor(10.2, 0.1);
    widget("R2", WidgetEvent::LeftPress);
    cursor(11.4, -0.6);
    boardEvent(BoardEventType::Move);
    cursor(11.3, -1.4);
    boardEvent(BoardEventType::Move);
    EXPECT_TRUE(resources.saved.empty()); // nothing is committed during the drag
    widget("R2", WidgetEvent::LeftRelease);
    EXPECT_EQ(at("R1"), (Position<double>{1, -1}));
    EXPECT_EQ(at("R2"), (Position<double>{11, -1}));
    EXPECT_EQ(at("R3"), (Position<double>{21, -1}));
    EXPECT_EQ(resources.saved.size(), 1u);
    // The loaded state and the finished drag; the two moves leave no entries of their own.
    EXPECT_EQ(undoSteps(), 2u);
    EXPECT_EQ(move.getSelection(), (Names{"R1", "R2", "R3"})); // kept across the rebuild
}

TEST_F(MoveModeTest, ControlTogglesWithoutDraggingAndItsReleaseDoesNothing) {
    loadThree();
    widget("R1", WidgetEvent::LeftPress);
    widget("R1", WidgetEvent::LeftRelease);
    struct Step {
        std::string name;
        Names expected;
    };
    // Every press flips one name in the selection left by the step before, starting from R1 alone.
    // R3 is flipped twice to show that it goes in and out again.
    const std::vector<Step> steps{{"R2", {"R1", "R2"}}, {"R1", {"R2"}}, {"R3", {"R2", "R3"}}, {"R3", {"R2"}}};
    control(true);
    for (const Step& step : steps) {
        widget(step.name, WidgetEvent::LeftPress);
        // Without Control this would start a drag, and the widgets would shift.
        cursor(5, 5);
        boardEvent(BoardEventType::Move);
        widget(step.name, WidgetEvent::LeftRelease);
        EXPECT_EQ(move.getSelection(), step.expected) << step.name;
    }
    EXPECT_EQ(at("R2"), (Position<double>{10, 0}));
    EXPECT_TRUE(resources.saved.empty());
    // Mode changes forget the held Control key, not the selection.
    move.start({0, 0});
    // If Control still counted as held, this press would add R3 to R2 instead of replacing it.
    widget("R3", WidgetEvent::LeftPress);
    widget("R3", WidgetEvent::LeftRelease);
    EXPECT_EQ(move.getSelection(), (Names{"R3"}));
}

TEST_F(MoveModeTest, RubberBandSelectsCentresInsideItsBoundsIncluded) {
    load({resistor("R1", 2, 3), resistor("R2", 2, 4), resistor("R3", -1, 1), resistor("R4", 9, 9)});
    // A selection made beforehand shows that a band replaces it: R4 lies outside the first band
    // and must be gone.
    widget("R4", WidgetEvent::LeftPress);
    widget("R4", WidgetEvent::LeftRelease);
    struct Case {
        // The corners may come in either order. In the third case the start rounds to (2, 3) and
        // the drag runs back to (-1, 1), so R1 and R3 both sit exactly on a corner and count as
        // inside.
        Position<double> from, to;
        Names expected;
    };
    // The cursor of the band's far corner is not rounded; its start is.
    const std::vector<Case> cases{
        {{0, 0}, {2, 3}, {"R1"}},
        {{0, 0}, {2, 3.49}, {"R1"}},
        {{2.4, 3.4}, {-1, 1}, {"R1", "R3"}},
        {{0, 0}, {-0.5, -0.5}, {}},
        {{-5, -5}, {10, 10}, {"R1", "R2", "R3", "R4"}},
    };
    for (const Case& c : cases) {
        cursor(c.from.x, c.from.y);
        boardEvent(BoardEventType::LeftPress);
        cursor(c.to.x, c.to.y);
        boardEvent(BoardEventType::Move);
        // The selection follows the band while it is drawn, so it is checked before the release.
        EXPECT_EQ(move.getSelection(), c.expected);
        // Counted anew in each case, because what matters is that the release itself removes the
        // rectangle.
        const int clears = board.clears;
        boardEvent(BoardEventType::LeftRelease);
        EXPECT_GT(board.clears, clears);
    }
    EXPECT_TRUE(resources.saved.empty());
}

TEST_F(MoveModeTest, ResizeMovesBySizeStepsOfTwoWithinTheKindsLimits) {
    struct Case {
        BoardEventType marker;
        Position<double> cursor; // the press is at (0, 0)
        // The centre moves by half of the change in size, which keeps the opposite edge in place.
        // A drag of 3 to the right adds 4 to the width and 2 to x: the box goes from -2..2 to
        // -2..6. With a limit, the change that is left counts: a drag of 20 asks for width 24,
        // gets 10, and so moves x by 3, not 10.
        double width, height, x, y;
        std::string savedWidth;
    };
    // Base: width 4, height 2 at (0, 0); limits 2..10 wide, 2..6 high.
    const std::vector<Case> cases{
        {BoardEventType::MarkerRight, {3, 5}, 8, 2, 2, 0, "8.000000"},       // 2 * round(1.5) = 4
        {BoardEventType::MarkerRight, {1, 0}, 6, 2, 1, 0, "6.000000"},       // 2 * round(0.5) = 2
        {BoardEventType::MarkerRight, {20, 0}, 10, 2, 3, 0, "10.000000"},    // capped at the maximum
        {BoardEventType::MarkerRight, {-9, 0}, 2, 2, -1, 0, "2.000000"},     // and at the minimum
        {BoardEventType::MarkerLeft, {-2, 0}, 6, 2, -1, 0, "6.000000"},      // outward on the left
        {BoardEventType::MarkerBottom, {7, 4}, 4, 6, 0, 2, "4.000000"},      // one axis only
        {BoardEventType::MarkerTopLeft, {-2, -2}, 6, 4, -1, -1, "6.000000"}, // both, the opposite corner stays
        {BoardEventType::MarkerBottomRight, {1, 1}, 6, 4, 1, 1, "6.000000"}, // halves round away from zero
    };
    for (const Case& c : cases) {
        DesignItem box = resistor("R1", 0, 0);
        // The kind's own values are replaced, so that the steps and limits depend on nothing but
        // these numbers.
        box.spec.resizable = true;
        box.spec.width = 4;
        box.spec.height = 2;
        box.spec.minWidth = 2;
        box.spec.maxWidth = 10;
        box.spec.minHeight = 2;
        box.spec.maxHeight = 6;
        load({box});
        widget("R1", WidgetEvent::LeftPress);
        widget("R1", WidgetEvent::LeftRelease);
        // Selecting a single resizable widget shows the markers: the centre first, then width and
        // height.
        EXPECT_EQ(board.markers, (std::vector<double>{0, 0, 4, 2}));
        cursor(0, 0);
        // Fixes the point from which the drag is measured.
        boardEvent(BoardEventType::MarkerPress);
        cursor(c.cursor.x, c.cursor.y);
        boardEvent(c.marker);
        // Taken after the resize and used before the release, because the commit rebuilds the
        // widgets and would leave this reference dangling.
        const DesignItem& resized = graphics.getWidgetByName("R1")->item;
        EXPECT_EQ(resized.spec.width, c.width) << static_cast<int>(c.marker);
        EXPECT_EQ(resized.spec.height, c.height) << static_cast<int>(c.marker);
        EXPECT_EQ(at("R1"), (Position<double>{c.x, c.y})) << static_cast<int>(c.marker);
        // The size is also kept as text with six decimals, and it is already up to date before the
        // release.
        EXPECT_EQ(resized.attributes.at("dim_x"), c.savedWidth);
        EXPECT_TRUE(resources.saved.empty());
        boardEvent(BoardEventType::MarkerRelease);
        EXPECT_EQ(resources.saved.size(), 1u);
        // The saves are shared by all cases, and each one expects exactly one.
        resources.saved.clear();
    }
}

// A German locale's C library writes "2,500000", which the file's readers take as 2.
TEST_F(MoveModeTest, ASizeIsSavedWithAPointInAGermanLocale) {
    ostrel_test::DecimalCommaLocale german;
    DesignItem box = resistor("R1", 0, 0);
    box.spec.resizable = true;
    box.spec.width = 4;
    box.spec.height = 2;
    // The limits are what brings a fraction in: steps of two from 4 and 2 stay whole numbers, so
    // the test drags below the minimum to end at 2.5 and 1.5.
    box.spec.minWidth = 2.5;
    box.spec.maxWidth = 10;
    box.spec.minHeight = 1.5;
    box.spec.maxHeight = 6;
    load({box});
    widget("R1", WidgetEvent::LeftPress);
    widget("R1", WidgetEvent::LeftRelease);
    cursor(0, 0);
    boardEvent(BoardEventType::MarkerPress);
    // The step is 2 * round(-4.5) = -10 on both axes, far below either minimum.
    cursor(-9, -9);
    boardEvent(BoardEventType::MarkerBottomRight);
    boardEvent(BoardEventType::MarkerRelease);
    ASSERT_EQ(resources.saved.size(), 1u);
    const DesignItem& saved = resources.saved.back().items.at("R1");
    EXPECT_EQ(saved.attributes.at("dim_x"), "2.500000");
    EXPECT_EQ(saved.attributes.at("dim_y"), "1.500000");
}

TEST_F(MoveModeTest, RotationFollowsWhatTheKindAllows) {
    struct Case {
        bool rotatable, flippable;
        std::complex<double> expected;
        std::size_t saves;
    };
    // A rotatable part takes a quarter turn, to {0, 1}. One that can just be flipped takes a half
    // turn, to {-1, 0}. If both are allowed the quarter turn wins, and if neither is, nothing
    // changes and nothing is saved.
    const std::vector<Case> cases{
        {true, false, {0, 1}, 1}, {false, true, {-1, 0}, 1}, {false, false, {1, 0}, 0}, {true, true, {0, 1}, 1}};
    for (const Case& c : cases) {
        DesignItem part = resistor("R1", 0, 0);
        part.spec.rotatable = c.rotatable;
        part.spec.flippable = c.flippable;
        load({part, resistor("R2", 5, 0)});
        resources.saved.clear();
        widget("R1", WidgetEvent::LeftPress);
        widget("R1", WidgetEvent::LeftRelease);
        key(KeyCode::letter('R'), KeyModifier::Control);
        EXPECT_EQ(graphics.getWidgetByName("R1")->item.orientation, c.expected);
        EXPECT_EQ(resources.saved.size(), c.saves);
    }
    // With two selected, Control+R does nothing.
    selectByControl({"R2"});
    // R1 is still selected from the loop, so toggling R2 made it two.
    key(KeyCode::letter('R'), KeyModifier::Control);
    EXPECT_EQ(graphics.getWidgetByName("R2")->item.orientation, (std::complex<double>{1, 0}));
    // Shift+Control+R is not Control+R.
    widget("R2", WidgetEvent::LeftPress);
    // A plain click narrows the selection to R2, so the next check fails on the modifiers and not
    // on the number of widgets selected.
    widget("R2", WidgetEvent::LeftRelease);
    key(KeyCode::letter('R'), KeyModifier::Control | KeyModifier::Shift);
    EXPECT_EQ(graphics.getWidgetByName("R2")->item.orientation, (std::complex<double>{1, 0}));
}

TEST_F(MoveModeTest, DeleteRemovesTheSelectionAndDoesNothingWithoutOne) {
    loadThree();
    // Nothing selected: no save and no undo step that would push a real one out of the history.
    key(KeyCode::Delete);
    EXPECT_TRUE(resources.saved.empty());
    EXPECT_EQ(undoSteps(), 1u);

    selectByControl({"R1", "R3"});
    key(KeyCode::Delete, 0, true); // a release deletes nothing
    EXPECT_EQ(graphics.getWidgets().size(), 3u);
    key(KeyCode::Delete);
    EXPECT_EQ(graphics.getWidgets().size(), 1u);
    ASSERT_EQ(resources.saved.size(), 1u);
    EXPECT_EQ(resources.saved[0].items.size(), 1u);
    EXPECT_EQ(undoSteps(), 2u);
    EXPECT_TRUE(move.getSelection().empty());
    // The deletion emptied the selection, so pressing the key again must not commit once more.
    key(KeyCode::Delete);
    EXPECT_EQ(resources.saved.size(), 1u);
    EXPECT_TRUE(graphics.drawings.ghosts.empty());
}

TEST_F(MoveModeTest, PasteLandsAtTheGridCursorUnderFreshNamesAndIsSavedAndUndoable) {
    loadThree();
    selectByControl({"R1", "R2"});
    key(KeyCode::letter('C'), KeyModifier::Control);
    // Rounds to (50, 21). The copied pair is centred on (5, 0), so it shifts by (45, 21): R1's
    // copy lands at (45, 21) and R2's at (55, 21).
    cursor(50.4, 20.6);
    key(KeyCode::letter('V'), KeyModifier::Control);

    ASSERT_EQ(graphics.getWidgets().size(), 5u);
    // R1 to R3 are taken, so the copies are named from R4 on.
    EXPECT_EQ(at("R4"), (Position<double>{45, 21}));
    EXPECT_EQ(at("R5"), (Position<double>{55, 21}));
    EXPECT_EQ(move.getSelection(), (Names{"R1", "R2"})); // the pasted widgets are not selected
    ASSERT_EQ(resources.saved.size(), 1u);
    EXPECT_EQ(resources.saved[0].items.size(), 5u);
    EXPECT_EQ(undoSteps(), 2u);

    // Control+Z takes exactly the paste back.
    adapter->getKeyEvent({KeyCode::letter('Z'), KeyModifier::Control, false});
    EXPECT_EQ(graphics.getWidgets().size(), 3u);
    adapter->getKeyEvent({KeyCode::letter('Y'), KeyModifier::Control, false});
    EXPECT_EQ(graphics.getWidgets().size(), 5u);

    // An empty clipboard pastes nothing and saves nothing.
    DesignClipboard empty;
    // Works on the same graphics with a clipboard of its own, so the items copied above cannot
    // reach it.
    MoveEditorController other{graphics, empty, builder};
    const std::size_t saves = resources.saved.size();
    other.keyEvent({KeyCode::letter('V'), KeyModifier::Control, false});
    EXPECT_EQ(resources.saved.size(), saves);
}

TEST_F(MoveModeTest, SelectAllAndSpecialEventsWhileControlIsHeld) {
    loadThree();
    key(KeyCode::letter('A'), KeyModifier::Control);
    EXPECT_EQ(move.getSelection(), (Names{"R1", "R2", "R3"}));
    // A right press on the empty board clears the selection and opens no menu.
    boardEvent(BoardEventType::RightPress);
    EXPECT_TRUE(move.getSelection().empty());
    EXPECT_TRUE(builder.menus.empty());
    // Special events go to the editor (here: a sheet request on a page without project path opens nothing) and
    // change no selection, even with Control held.
    control(true);
    // As a press this would toggle R1 into the empty selection, so the check that follows tells
    // the two apart.
    widget("R1", WidgetEvent::Special);
    EXPECT_TRUE(move.getSelection().empty());
    // Unknown names are ignored.
    widget("nothing", WidgetEvent::LeftPress);
    EXPECT_TRUE(move.getSelection().empty());
}

TEST_F(MoveModeTest, ContextMenusOfferTheEntriesOfTheSelectionAndActByNameWhenChosen) {
    loadThree();
    using Labels = std::vector<std::string>;
    // A right press on a widget outside the selection selects it alone before the menu is built.
    widget("R2", WidgetEvent::RightPress);
    EXPECT_EQ(builder.lastMenuLabels(), (Labels{"Edit", "Copy", "Rotate", "Remove"}));
    EXPECT_EQ(move.getSelection(), (Names{"R2"}));

    // The menu stays open while an edit rebuilds every widget; its entries find R2 again by name.
    graphics.getWidgetByName("R1")->item.x = 3;
    editor->graphicsUpdated();
    // Taken after the rebuild, which commits too, so that just the rotation is counted.
    const std::size_t saves = resources.saved.size();
    ASSERT_TRUE(builder.choose("Rotate"));
    EXPECT_EQ(graphics.getWidgetByName("R2")->item.orientation, (std::complex<double>{0, 1}));
    EXPECT_EQ(resources.saved.size(), saves + 1);
    // Comes from the same menu as Rotate, although that commit has rebuilt the widgets once more.
    ASSERT_TRUE(builder.choose("Copy"));
    EXPECT_EQ(clipboard.get().size(), 1u);
    ASSERT_TRUE(builder.choose("Edit"));
    ASSERT_EQ(builder.itemWindows.size(), 1u);
    EXPECT_EQ(builder.itemWindows[0]->name, "R2");

    // A multiple selection: copy all, remove all.
    selectByControl({"R1", "R3"});
    // R2 was still selected, so all three are now. A right press on a member keeps the whole
    // selection, and the menu leaves out Edit and Rotate, which need a single widget.
    widget("R3", WidgetEvent::RightPress);
    EXPECT_EQ(builder.lastMenuLabels(), (Labels{"Copy", "Remove"}));
    ASSERT_TRUE(builder.choose("Copy"));
    EXPECT_EQ(clipboard.get().size(), 3u);
    ASSERT_TRUE(builder.choose("Remove"));
    EXPECT_TRUE(graphics.getWidgets().empty());

    // The background menu.
    move.rightClickBackgroundMenu();
    EXPECT_EQ(builder.lastMenuLabels(), (Labels{"Select All", "Paste"}));
    cursor(0, 0);
    ASSERT_TRUE(builder.choose("Paste"));
    // The board was empty, so these three come from the clipboard, which outlives the removal of
    // its originals.
    EXPECT_EQ(graphics.getWidgets().size(), 3u);
    ASSERT_TRUE(builder.choose("Select All"));
    EXPECT_EQ(move.getSelection().size(), 3u);
}

TEST_F(MoveModeTest, AMenuChosenAfterTheRightClickedWidgetOrItsModeWentDoesNothing) {
    loadThree();
    widget("R2", WidgetEvent::RightPress);
    key(KeyCode::Delete);
    ASSERT_EQ(graphics.getWidgetByName("R2"), nullptr);
    // Taken after the deletion, so any later save would come from a menu entry.
    const std::size_t saves = resources.saved.size();
    // The entry can still be chosen, but its lookup of R2 by name finds nothing, so there is no
    // change, no save and no copy.
    EXPECT_TRUE(builder.choose("Rotate"));
    EXPECT_TRUE(builder.choose("Copy"));
    EXPECT_EQ(resources.saved.size(), saves);
    EXPECT_TRUE(clipboard.get().empty());

    auto shortLived = std::make_unique<MoveEditorController>(graphics, clipboard, builder);
    shortLived->rightClickBackgroundMenu();
    // The menu outlives its controller. Choosing an entry must notice that and not touch the
    // destroyed object.
    shortLived.reset();
    EXPECT_TRUE(builder.choose("Select All"));
}

TEST_F(MoveModeTest, MonitorMenusHaveNoRotateAndCopyOnlyTheRightClickedWidget) {
    loadThree();
    MonitorMoveEditorController monitorMove{graphics, clipboard, builder};
    controllers[0] = &monitorMove;
    using Labels = std::vector<std::string>;
    monitorMove.receiveEvent("R1", WidgetEvent::RightPress);
    EXPECT_EQ(builder.lastMenuLabels(), (Labels{"Edit", "Copy", "Remove"}));
    monitorMove.keyEvent({KeyCode::Control, 0, false});
    // The press alone toggles R2 in beside R1; no release is needed.
    monitorMove.receiveEvent("R2", WidgetEvent::LeftPress);
    monitorMove.keyEvent({KeyCode::Control, 0, true});
    monitorMove.receiveEvent("R2", WidgetEvent::RightPress);
    EXPECT_EQ(builder.lastMenuLabels(), (Labels{"Copy", "Remove"}));
    // With two selected, this takes just the widget under the pointer, unlike the menu of the
    // circuit's move mode, which copies the whole selection.
    ASSERT_TRUE(builder.choose("Copy"));
    ASSERT_EQ(clipboard.get().size(), 1u);
    EXPECT_EQ(clipboard.get()[0].attributes.at("Name"), "R2");
    // The key has no widget under the pointer to go by, so it copies both selected ones.
    monitorMove.keyEvent({KeyCode::letter('C'), KeyModifier::Control, false});
    EXPECT_EQ(clipboard.get().size(), 2u);
}

} // namespace
