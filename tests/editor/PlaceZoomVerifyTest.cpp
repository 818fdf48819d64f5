/*
 * Tests the place mode, the two zoom modes, the geometry helpers for wires and the check of the
 * drawn circuit. The mode tests switch the editor with setState, set the cursor on the recording
 * board and pass events straight to a controller, then compare widgets, saves, history and zoom
 * calls with worked values. Placing and zooming hand control back to mode 0, where a recording
 * controller logs its start. The wire helpers are called as plain functions, and the circuit check
 * reads the widgets as drawn, whether or not they were committed.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <complex>
#include <limits>
#include <string>
#include <vector>

#include "ModeTestSupport.h"
#include "editor/modes/CircuitVerification.h"
#include "editor/modes/PlaceEditorController.h"
#include "editor/modes/WireRouting.h"
#include "editor/modes/ZoomEditorControllers.h"

using editor_test::ModeStack;
using editor_test::RecordingController;

namespace {

using Log = std::vector<std::string>;

class ModesTest : public testing::Test, public ModeStack {
protected:
    // The keys are the mode numbers that setState takes. The map is filled here because load
    // passes it to the editor.
    ModesTest() { controllers = {{0, &move}, {4, &place}, {2, &manualZoom}, {3, &zoomFit}}; }
    void loadAndAttach(const std::vector<DesignItem>& items) {
        load(items);
        // Each load makes a new adapter, so both zoom controllers need it again before they are
        // used.
        zoomFit.setAdapter(adapter.get());
        manualZoom.setAdapter(adapter.get());
    }

    // Declared before move, whose constructor takes it: members are initialised in the order of
    // declaration.
    Log log;
    RecordingController move{"move", log};
    PlaceEditorController place{graphics};
    ManualZoomEditorController manualZoom{graphics};
    ZoomFitEditorController zoomFit{graphics};
};

TEST_F(ModesTest, ALeftClickPlacesOneItemOnTheGridAndReturnsToMove) {
    loadAndAttach({});
    editor->setState({4, CircuitItemsSpec::Resistor});
    EXPECT_TRUE(board.placeCursor);
    // On a grid step of 1 this rounds to (3, -2), the nearest grid point on each axis.
    board.cursor = {3.4, -1.6};
    place.receiveEvent(BoardEvent{BoardEventType::LeftPress, {}, 0.0});
    ASSERT_EQ(graphics.getWidgets().size(), 1u);
    EXPECT_EQ(at("R1"), (Position<double>{3, -2}));
    EXPECT_EQ(editor->getState().mode, 0);
    EXPECT_FALSE(board.placeCursor);
    // The loaded state and the placed item: one click makes one commit.
    EXPECT_EQ(undoSteps(), 2u);
    ASSERT_EQ(resources.saved.size(), 1u);
    EXPECT_EQ(resources.saved[0].items.at("R1").x, 3);
}

TEST_F(ModesTest, OtherPressesPlaceAndStayAndOtherEventsPlaceNothing) {
    loadAndAttach({});
    editor->setState({4, CircuitItemsSpec::Resistor});
    // The cursor is not set for these events, so a mode that reacted to one would leave a widget
    // behind and fail the check for an empty board.
    for (BoardEventType type : {BoardEventType::LeftRelease, BoardEventType::Move, BoardEventType::Wheel,
                                BoardEventType::RightRelease, BoardEventType::MarkerPress}) {
        place.receiveEvent(BoardEvent{type, {}, 0.0});
    }
    EXPECT_TRUE(graphics.getWidgets().empty());
    board.cursor = {1, 1};
    place.receiveEvent(BoardEvent{BoardEventType::RightPress, {}, 0.0});
    board.cursor = {5, 1};
    place.receiveEvent(BoardEvent{BoardEventType::RightPress, {}, 0.0});
    // The second press gets the next free name, which shows that the mode went on with a fresh
    // item instead of moving the first.
    EXPECT_EQ(at("R1"), (Position<double>{1, 1}));
    EXPECT_EQ(at("R2"), (Position<double>{5, 1}));
    EXPECT_EQ(editor->getState().mode, 4);
    // The loaded state and one entry for each of the two presses.
    EXPECT_EQ(undoSteps(), 3u);
    // Escape through the adapter leaves the mode and restores the cursor.
    adapter->getKeyEvent({KeyCode::Escape, 0, false});
    EXPECT_EQ(editor->getState().mode, 0);
    EXPECT_FALSE(board.placeCursor);
}

TEST_F(ModesTest, ZoomToFitCentresOnTheBoxAroundTheDrawnItemsAndReturnsToMove) {
    struct Placed {
        Position<double> at;
        double width, height;
        // A unit complex number gives the turn: {1, 0} is unturned and {0, 1} a quarter turn,
        // which swaps width and height in the box.
        std::complex<double> orientation{1, 0};
    };
    // The expected zoom is the smaller of 80 / box width and 40 / box height, times 0.7 for a
    // margin. For the diagonal the box runs from -12 to 32 and from -7 to 17, so it is 44 by 24
    // around (10, 5), and 40 / 24 is smaller than 80 / 44. The empty circuit has no box and gets
    // zoom 1 at the origin, without the factor.
    struct Case {
        std::string name;
        std::vector<Placed> items;
        double x, y, zoom;
    };
    // The view is 80 by 40 design units; each fake drawing covers its item's box around the item's position.
    const std::vector<Case> cases{
        {"an empty circuit", {}, 0, 0, 1.0},
        {"one wide item", {{{5, 7}, 40, 10}}, 5, 7, 2 * 0.7},
        {"one tall item", {{{5, 7}, 8, 20}}, 5, 7, 2 * 0.7},
        {"one item turned upright", {{{5, 7}, 20, 8, {0, 1}}}, 5, 7, 2 * 0.7},
        {"two items in a row", {{{0, 0}, 10, 10}, {{20, 0}, 10, 10}}, 10, 0, 80.0 / 30 * 0.7},
        {"a large item beside a small one", {{{0, 0}, 10, 10}, {{20, 0}, 30, 20}}, 15, 0, 2 * 0.7},
        {"items on a diagonal", {{{-10, -5}, 4, 4}, {{30, 15}, 4, 4}}, 10, 5, 40.0 / 24 * 0.7},
        {"an item without extent", {{{3, 4}, 0, 0}}, 3, 4, 4 * 0.7}, // as a box of 10 by 10
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<DesignItem> items;
        for (const Placed& p : c.items) {
            DesignItem made = resistor("R" + std::to_string(items.size() + 1), p.at.x, p.at.y);
            // The sizes replace those of the resistor kind, so that the boxes follow from the
            // table alone.
            made.spec.width = p.width;
            made.spec.height = p.height;
            made.orientation = p.orientation;
            items.push_back(made);
        }
        loadAndAttach(items);
        // The board and the log outlive a single case, so both are emptied to leave just what this
        // fit causes.
        board.centred.clear();
        log.clear();
        // Entering the mode does the whole job: it fits the view and goes back to mode 0 before
        // setState returns, without any board event.
        editor->setState({3, 0});
        ASSERT_EQ(board.centred.size(), 1u);
        EXPECT_DOUBLE_EQ(board.centred[0].x, c.x);
        EXPECT_DOUBLE_EQ(board.centred[0].y, c.y);
        EXPECT_DOUBLE_EQ(board.centred[0].zoom, c.zoom);
        EXPECT_EQ(editor->getState().mode, 0);
        EXPECT_EQ(log, (Log{"move start 0"}));
    }
    EXPECT_TRUE(resources.saved.empty());
}

TEST_F(ModesTest, ManualZoomFitsTheDraggedRectangle) {
    loadAndAttach({resistor("R1", 0, 0)});
    editor->setState({2, 0});
    // A release without a press does nothing.
    manualZoom.receiveEvent(BoardEvent{BoardEventType::LeftRelease, {}, 0.0});
    EXPECT_TRUE(board.centred.empty());
    EXPECT_EQ(editor->getState().mode, 2);

    board.cursor = {2, 2};
    manualZoom.receiveEvent(BoardEvent{BoardEventType::LeftPress, {}, 0.0});
    board.cursor = {5.5, 3.5};
    manualZoom.receiveEvent(BoardEvent{BoardEventType::Move, {}, 0.0});
    EXPECT_EQ(board.rectangle.second, (Position<double>{5.5, 3.5})); // not rounded to the grid
    board.cursor = {6, 4};
    manualZoom.receiveEvent(BoardEvent{BoardEventType::LeftRelease, {}, 0.0});
    ASSERT_EQ(board.centred.size(), 1u);
    // The corners (2, 2) and (6, 4) give a box of 4 by 2 around (4, 3). Both ratios are 20, so the
    // zoom is 14.
    EXPECT_DOUBLE_EQ(board.centred[0].x, 4);
    EXPECT_DOUBLE_EQ(board.centred[0].y, 3);
    EXPECT_DOUBLE_EQ(board.centred[0].zoom, std::min(80.0 / 4, 40.0 / 2) * 0.7);
    EXPECT_EQ(editor->getState().mode, 0);

    // A click without extent fits a 1 by 1 box.
    editor->setState({2, 0});
    // The cursor still stands at (6, 4) for both events. A width and height of zero would mean a
    // division by zero, so 1 is used for each, and 40 / 1 is the smaller ratio.
    manualZoom.receiveEvent(BoardEvent{BoardEventType::LeftPress, {}, 0.0});
    manualZoom.receiveEvent(BoardEvent{BoardEventType::LeftRelease, {}, 0.0});
    EXPECT_DOUBLE_EQ(board.centred.back().zoom, 40.0 * 0.7);
}

TEST(WireRouting, TheCornerFollowsTheLastCrossedRowOrColumn) {
    struct Case {
        Position<double> start, target;
        bool verticalFirst;
        Position<double> corner;
        bool after;
    };
    // Going vertically first puts the corner at the start's x and the target's y, so (0, 0) to (3,
    // 2) turns at (0, 2); horizontally first it turns at (3, 0). On a shared row or column the
    // corner is the target itself. When the target is the start, both are shared and the column
    // decides, so the result is vertical.
    const std::vector<Case> cases{
        {{0, 0}, {0, 5}, false, {0, 5}, true}, // on the column: straight, vertical from now on
        {{0, 0}, {5, 0}, true, {5, 0}, false}, // on the row: straight, horizontal from now on
        {{0, 0}, {3, 2}, true, {0, 2}, true},  // elsewhere the direction stays
        {{0, 0}, {3, 2}, false, {3, 0}, false}, {{1, 1}, {1, 1}, false, {1, 1}, true}, // the start itself
    };
    for (const Case& c : cases) {
        const CornerChoice choice = chooseCorner(c.start, c.target, c.verticalFirst);
        EXPECT_EQ(choice.corner, c.corner);
        EXPECT_EQ(choice.verticalFirst, c.after);
    }
}

TEST(WireRouting, AWireScoresOnlyStrictlyWithinItsSpan) {
    DesignItem horizontal;
    // The pads lie 2 to each side of the centre at (4, 4), so this wire runs from x = 2 to x = 6
    // at y = 4.
    horizontal.spec.pads = {{}, {}};
    horizontal.spec.pads[0].x = -2;
    horizontal.spec.pads[1].x = 2;
    horizontal.x = 4;
    horizontal.y = 4;
    DesignItem vertical = horizontal;
    // The pads keep their unturned offsets; the quarter turn alone makes the wire run from y = 2
    // to y = 6 at x = 4.
    vertical.orientation = {0, 1};
    // Stands for no hit: no finite score can be larger.
    const double none = std::numeric_limits<double>::max();
    struct Case {
        const DesignItem* wire;
        Position<double> cursor;
        double score;
        Position<double> attach;
    };
    // A hit scores 10 plus the squared distance to the wire: 1 away gives 11, and 2 away gives 10
    // + 4 = 14. The attach point is the cursor moved straight onto the wire, so (6, 3) becomes (4,
    // 3) on the vertical one. The ends do not count as hits.
    const std::vector<Case> cases{
        {&horizontal, {5, 4}, 10, {5, 4}},   {&horizontal, {5, 3}, 11, {5, 4}},
        {&horizontal, {6, 4}, none, {6, 4}}, // exactly at an end
        {&horizontal, {1, 4}, none, {1, 4}}, {&vertical, {6, 3}, 14, {4, 3}},
        {&vertical, {4, 2}, none, {4, 2}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(wireHintScore(*c.wire, c.cursor), c.score);
        EXPECT_EQ(wireAttachPoint(*c.wire, c.cursor), c.attach);
    }
}

TEST(WireRouting, AStraightWireIsShapedFromItsEnds) {
    struct Case {
        Position<double> a, b;
        std::string length;
        std::complex<double> orientation;
        Position<double> middle;
    };
    // The order of the ends does not matter: (5, 4) to (0, 4) still gets orientation {1, 0}. The
    // middle may fall between grid points, as 2.5 does, and a wire without length counts as
    // horizontal.
    const std::vector<Case> cases{
        {{0, 0}, {0, 2}, "2.000000", {0, 1}, {0, 1}},
        {{5, 4}, {0, 4}, "5.000000", {1, 0}, {2.5, 4}},
        {{3, 3}, {3, 3}, "0.000000", {1, 0}, {3, 3}},
    };
    for (const Case& c : cases) {
        DesignItem wire;
        shapeWire(wire, c.a, c.b);
        EXPECT_EQ(wire.attributes.at("length"), c.length);
        EXPECT_EQ(wire.orientation, c.orientation);
        EXPECT_EQ((Position<double>{wire.x, wire.y}), c.middle);
    }
}

// Registers no mode controllers, since the check needs just the drawn widgets and the project.
class VerifyTest : public testing::Test, public ModeStack {};

TEST_F(VerifyTest, TheDrawnCircuitIsCheckedWithUncommittedEdits) {
    using Texts = std::vector<std::string>;
    // Puts the level before the text, so that one comparison covers both.
    const auto texts = [](const std::vector<ostrel_algo::CircuitMessage>& messages) {
        Texts out;
        for (const auto& message : messages) {
            out.push_back(std::to_string(message.level) + " " + message.text);
        }
        return out;
    };
    load({});
    EXPECT_EQ(texts(verifyDrawnCircuit(graphics, editor->getProjectSpec())), (Texts{"0 The Circuit is not grounded."}));

    // A lone resistor drawn but not yet committed: both pins open, and no ground.
    DesignItem r1 = resistor("R1", 0, 0);
    // Adds the widget to the drawing alone; the editor's history and the saves do not see it.
    graphics.buildWidgetFromItem(r1);
    Texts found = texts(verifyDrawnCircuit(graphics, editor->getProjectSpec()));
    ASSERT_EQ(found.size(), 3u);
    EXPECT_EQ(found.back(), "0 The Circuit is not grounded."); // after the pins, whose nets come in any order
    std::sort(found.begin(), found.end() - 1);
    EXPECT_EQ(found,
              (Texts{"0 R1 pin 0 is unconnected.", "0 R1 pin 1 is unconnected.", "0 The Circuit is not grounded."}));

    // Grounded through a wire from pin 0 to a ground symbol, pin 1 left open.
    DesignItem ground = item(CircuitItemsSpec::Ground, "G1", 0, 0);
    // R1 stands unturned at (0, 0), so its pad offsets are also the positions of its pins.
    // Subtracting the ground's own pad offset puts that pad exactly on pin 0, and the shared
    // position is what connects them.
    const DesignItemPad pin0 = graphics.getWidgetByName("R1")->item.spec.pads[0];
    ground.x = pin0.x - ground.spec.pads[0].x;
    ground.y = pin0.y - ground.spec.pads[0].y;
    graphics.buildWidgetFromItem(ground);
    EXPECT_EQ(texts(verifyDrawnCircuit(graphics, editor->getProjectSpec())), (Texts{"0 R1 pin 1 is unconnected."}));

    DesignItem second = item(CircuitItemsSpec::Ground, "G2", 0, 0);
    const DesignItemPad pin1 = graphics.getWidgetByName("R1")->item.spec.pads[1];
    second.x = pin1.x - second.spec.pads[0].x;
    second.y = pin1.y - second.spec.pads[0].y;
    graphics.buildWidgetFromItem(second);
    // With both pins grounded nothing is left to report, and a single message of level 3 takes the
    // place of an empty list.
    EXPECT_EQ(texts(verifyDrawnCircuit(graphics, editor->getProjectSpec())), (Texts{"3 The circuit is correct."}));
    EXPECT_TRUE(resources.saved.empty());

    // A sheet of a circuit the project does not hold (a pull that brought the sheet but not its circuit): told.
    DesignItem sheet = item(CircuitItemsSpec::HierarchicalSheet, "S1", 40, 40);
    sheet.attributes["HierarchicalSheet"] = "filter";
    graphics.buildWidgetFromItem(sheet);
    EXPECT_EQ(
        texts(verifyDrawnCircuit(graphics, editor->getProjectSpec())),
        (Texts{"0 The circuit could not be checked: The hierarchical sheet S1 shows the circuit \"filter\", which "
               "the project does not hold."}));
}

TEST(VerifyTiles, LevelsMapToTileKinds) {
    // The kinds run against the levels: the gravest level, 0, has the highest kind, while levels 2
    // and 3 share kind 0.
    EXPECT_EQ(tileTypeOfLevel(0), 2);
    EXPECT_EQ(tileTypeOfLevel(1), 1);
    EXPECT_EQ(tileTypeOfLevel(2), 0);
    EXPECT_EQ(tileTypeOfLevel(3), 0);
}

} // namespace
