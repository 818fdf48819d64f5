/*
 * Checks three pieces of board geometry against tables of worked cases: the shift that brings
 * boxes back onto a board, the box that encloses a set of boxes, and how far a side may grow.
 * Boxes are given by centre, width and height, with the board's left and top edges at 0 and y
 * growing downwards. Each test loops over its own table and adds the case to the failure message,
 * so that a failure points to its row.
 */
#include "editor/BoardExtent.h"

#include <gtest/gtest.h>

#include <limits>
#include <optional>
#include <string>
#include <vector>

namespace {

// A board 100 by 60 units, on a grid of 1.
constexpr BoardDimensions kBoard{100.0, 60.0};

// Edges lie half a size from the centre: at y 1 with height 10 the top is at -4, so the shift is
// 4. Where opposite edges conflict, left and top win: the group over both sides sticks out by 10
// each way and still moves by +10.
TEST(BoardExtent, TheShiftBringsEveryBoxOntoTheBoardAndMovesItAsLittleAsItCan) {
    struct Case {
        std::string name;
        std::vector<PlacedBox> boxes;
        double step;
        Position<double> shift;
    };
    // One NaN coordinate leaves the whole box out: {nan, 1} with height 10 would need 4 in y, yet
    // the expected shift is 3, from its neighbour at y 2.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const std::vector<Case> cases{
        {"on the board", {{{50, 30}, 30, 10}}, 1.0, {0, 0}},
        {"touching every edge", {{{50, 30}, 100, 60}}, 1.0, {0, 0}},
        {"over the top edge", {{{50, 1}, 30, 10}}, 1.0, {0, 4}},
        {"over the left edge", {{{-3, 30}, 30, 10}}, 1.0, {18, 0}},
        {"over the right edge", {{{99, 30}, 30, 10}}, 1.0, {-14, 0}},
        {"over the bottom edge", {{{50, 59}, 30, 10}}, 1.0, {0, -4}},
        {"over a corner", {{{0, 60}, 40, 32}}, 1.0, {20, -16}},
        // Its edges on the board's would put its centre between grid points: the first grid point within.
        {"an odd size onto the grid", {{{0, 30}, 31, 10}}, 1.0, {16, 0}},
        {"no grid", {{{0, 30}, 31, 10}}, 0.0, {15.5, 0}},
        // Taller than the board: its top edge stays on it, wherever it was.
        {"taller than the board, below", {{{50, 80}, 30, 100}}, 1.0, {0, -30}},
        {"taller than the board, above", {{{50, 0}, 30, 100}}, 1.0, {0, 50}},
        {"wider than the board", {{{150, 30}, 130, 10}}, 1.0, {-85, 0}},
        // Together: one shift for all, enough for the one furthest out, so that they keep their places to each other.
        {"a group over the top", {{{20, 2}, 30, 10}, {{60, 4}, 30, 10}}, 1.0, {0, 3}},
        {"a group over both sides", {{{5, 30}, 30, 10}, {{95, 30}, 30, 10}}, 1.0, {10, 0}},
        {"a box without a place", {{{nan, 1}, 30, 10}}, 1.0, {0, 0}},
        {"beside one without a place", {{{nan, 1}, 30, 10}, {{50, 2}, 30, 10}}, 1.0, {0, 3}},
        {"nothing", {}, 1.0, {0, 0}},
    };
    for (const Case& c : cases) {
        const Position<double> shift = shiftOntoBoard(c.boxes, kBoard, c.step);
        EXPECT_DOUBLE_EQ(shift.x, c.shift.x) << c.name;
        EXPECT_DOUBLE_EQ(shift.y, c.shift.y) << c.name;
    }
}

// The result spans the outermost edges, not the centres: on the diagonal, x runs from -12 to 35,
// giving width 47 and centre 11.5.
TEST(BoardExtent, TheBoxAroundHoldsEveryBoxThatHasAPlaceAndASize) {
    struct Case {
        std::string name;
        std::vector<PlacedBox> boxes;
        std::optional<PlacedBox> around;
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double infinity = std::numeric_limits<double>::infinity();
    const std::vector<Case> cases{
        {"one box", {{{5, -3}, 4, 2}}, PlacedBox{{5, -3}, 4, 2}},
        {"a point", {{{5, -3}, 0, 0}}, PlacedBox{{5, -3}, 0, 0}},
        {"side by side", {{{0, 0}, 10, 10}, {{20, 0}, 10, 10}}, PlacedBox{{10, 0}, 30, 10}},
        {"one within another", {{{0, 0}, 40, 20}, {{5, 5}, 2, 2}}, PlacedBox{{0, 0}, 40, 20}},
        {"on a diagonal, of other sizes", {{{-10, -5}, 4, 4}, {{30, 15}, 10, 2}}, PlacedBox{{11.5, 4.5}, 47, 23}},
        {"a box without a place beside one", {{{nan, 0}, 4, 4}, {{1, 2}, 2, 2}}, PlacedBox{{1, 2}, 2, 2}},
        {"a box of endless size beside one", {{{0, 0}, infinity, 4}, {{1, 2}, 2, 2}}, PlacedBox{{1, 2}, 2, 2}},
        {"only boxes without a place", {{{nan, 0}, 4, 4}}, std::nullopt},
        {"nothing", {}, std::nullopt},
    };
    for (const Case& c : cases) {
        const std::optional<PlacedBox> around = boxAround(c.boxes);
        // Stops the test on a mismatch, since the checks below read both optionals.
        ASSERT_EQ(around.has_value(), c.around.has_value()) << c.name;
        if (around) {
            EXPECT_DOUBLE_EQ(around->centre.x, c.around->centre.x) << c.name;
            EXPECT_DOUBLE_EQ(around->centre.y, c.around->centre.y) << c.name;
            EXPECT_DOUBLE_EQ(around->width, c.around->width) << c.name;
            EXPECT_DOUBLE_EQ(around->height, c.around->height) << c.name;
        }
    }
}

// Growth is cut to the room and then down to an even number, so 6 wanted in 5 gives 4; negative
// room gives 0. A shrink ignores the room: -6 stays -6 even with -3.
TEST(BoardExtent, ASideGrowsUpToTheEdgeByEvenSteps) {
    struct Case {
        double wanted;
        double room;
        double taken;
    };
    const std::vector<Case> cases{
        {6, 20, 6},  {6, 6, 6},    {6, 5, 4}, {6, 0, 0}, {6, -3, 0}, // grows no further than the room, and never out
        {-6, 0, -6}, {-6, -3, -6}, {0, 0, 0},                        // a shrink is taken as it is
    };
    for (const Case& c : cases) {
        EXPECT_DOUBLE_EQ(growthWithinBoard(c.wanted, c.room), c.taken) << c.wanted << " in " << c.room;
    }
}

} // namespace
