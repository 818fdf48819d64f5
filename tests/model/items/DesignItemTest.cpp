/*
 * Checks the geometry and value behaviour of design items: positions as container keys, size
 * limits, copying, turning and naming. An item holds its own spec, a place and an orientation, and
 * the orientation functions combine these into board coordinates. Orientations act as unit complex
 * numbers, so turning a point is a multiplication, after which boardPoint adds the item's place.
 * Expected coordinates are compared exactly, which works because quarter turns involve just 0, 1
 * and -1.
 */
#include <gtest/gtest.h>

#include <limits>
#include <map>
#include <set>
#include <unordered_map>
#include <unordered_set>

#include "model/items/DesignItem.h"
#include "model/items/ItemNames.h"
#include "model/items/ItemOrientation.h"
#include "model/items/Position.h"

namespace {

// In order these are 1, i, -1 and -i. With y pointing down, multiplying by i is a clockwise
// quarter turn on screen.
const Orientation kUpright{1.0, 0.0};
const Orientation kQuarter{0.0, 1.0};
const Orientation kHalf{-1.0, 0.0};
const Orientation kThreeQuarters{0.0, -1.0};

// The size limits stay at their defaults, which the test for kinds without limits relies on. Width
// and height differ, so that a swapped box can be told from an unswapped one.
DesignItemSpec twoPinSpec() {
    DesignItemSpec spec;
    spec.typeName = "Resistor";
    spec.pads = {{-10.0, 0.0, PIN_ANALOG, ""}, {10.0, 0.0, PIN_ANALOG, ""}};
    spec.lines = {{-10.0, 0.0, 10.0, 0.0}};
    spec.width = 20.0;
    spec.height = 10.0;
    return spec;
}

} // namespace

TEST(PositionTest, SignedZerosAreEqualAndHashAlike) {
    const Position<double> a{0.0, -0.0};
    const Position<double> b{-0.0, 0.0};
    EXPECT_EQ(a, b);
    // The two zeros differ in their bits but compare equal. Equal keys must hash alike, or an
    // unordered container may look in the wrong bucket and miss an entry it holds.
    EXPECT_EQ(std::hash<Position<double>>{}(a), std::hash<Position<double>>{}(b));

    std::unordered_set<Position<double>> set{a};
    EXPECT_TRUE(set.contains(b));
}

TEST(PositionTest, NanNeverEquals) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const Position<double> p{nan, 1.0};
    // Follows the floating-point rule that NaN is unequal to itself, so a position holding one
    // could not be found again in a hashed set.
    EXPECT_FALSE(p == p);
}

TEST(PositionTest, OrdersByXThenY) {
    EXPECT_TRUE((Position<double>{1, 5} < Position<double>{2, 0}));
    EXPECT_FALSE((Position<double>{2, 0} < Position<double>{1, 5}));
    EXPECT_TRUE((Position<double>{1, 2} < Position<double>{1, 3}));
    // A point must not be less than itself: std::map needs a strict ordering and treats two keys
    // as the same when neither is less.
    EXPECT_FALSE((Position<double>{1, 3} < Position<double>{1, 3}));

    std::map<Position<double>, int> ordered{{{2, 0}, 3}, {{1, 3}, 2}, {{1, 2}, 1}};
    std::vector<int> order;
    for (const auto& [pos, value] : ordered) {
        order.push_back(value);
    }
    EXPECT_EQ(order, (std::vector<int>{1, 2, 3}));
}

TEST(PositionTest, DistinctPointsStayDistinctInHashedSet) {
    // x and y swapped must not collapse: the hash shifts y before combining.
    std::unordered_set<Position<double>> set{{1, 2}, {2, 1}, {0, 0}, {1, 2}};
    // {1, 2} is listed twice, so four entries leave three.
    EXPECT_EQ(set.size(), 3u);
}

TEST(DesignItemSpecTest, DefaultEntry) {
    const DesignItemSpec spec;
    EXPECT_TRUE(spec.pads.empty());
    EXPECT_TRUE(spec.lines.empty());
    EXPECT_TRUE(spec.circles.empty());
    EXPECT_TRUE(spec.texts.empty());
    EXPECT_TRUE(spec.fieldSpecs.empty());
    EXPECT_TRUE(spec.typeName.empty());
    EXPECT_EQ(spec.width, 0.0);
    EXPECT_EQ(spec.height, 0.0);
    EXPECT_EQ(spec.maxWidth, 0.0);
    EXPECT_EQ(spec.minHeight, 0.0);
    EXPECT_TRUE(spec.inLibrary);
    EXPECT_TRUE(spec.rotatable);
    EXPECT_FALSE(spec.flippable);
    EXPECT_FALSE(spec.resizable);
    EXPECT_FALSE(spec.nameHidden);
    EXPECT_TRUE(spec.editable);
    EXPECT_FALSE(spec.valueShowable);
}

TEST(DesignItemSpecTest, SizeIsTakenOnlyWithinLimitsBoundsIncluded) {
    DesignItemSpec spec;
    spec.width = 40.0;
    spec.height = 32.0;
    spec.minWidth = 12.0;
    spec.maxWidth = 100.0;
    spec.minHeight = 12.0;
    spec.maxHeight = 100.0;

    struct Case {
        double value;
        bool taken;
    };
    // Limits are 12 to 100 with both ends allowed. NaN compares false with everything, so a check
    // that just refuses values below the minimum or above the maximum would let it through.
    const Case cases[] = {{120.0, false},
                          {100.5, false},
                          {11.9, false},
                          {100.0, true},
                          {12.0, true},
                          {55.5, true},
                          {std::numeric_limits<double>::quiet_NaN(), false}};
    for (const Case& c : cases) {
        // A fresh copy for each case, so a refused value is checked against the starting 40 by 32
        // and not against a size taken earlier.
        DesignItemSpec copy = spec;
        EXPECT_EQ(copy.setWidthWithinLimits(c.value), c.taken) << c.value;
        EXPECT_EQ(copy.width, c.taken ? c.value : 40.0) << c.value;
        EXPECT_EQ(copy.setHeightWithinLimits(c.value), c.taken) << c.value;
        EXPECT_EQ(copy.height, c.taken ? c.value : 32.0) << c.value;
    }
}

TEST(DesignItemSpecTest, KindWithoutLimitsKeepsItsSize) {
    // With the limits left at their defaults both setters refuse, whether the value is larger (30
    // against 20) or smaller (5 against 10) than the present size.
    DesignItemSpec spec = twoPinSpec();
    EXPECT_FALSE(spec.setWidthWithinLimits(30.0));
    EXPECT_FALSE(spec.setHeightWithinLimits(5.0));
    EXPECT_EQ(spec.width, 20.0);
    EXPECT_EQ(spec.height, 10.0);
}

TEST(DesignItemTest, NewItemStartsUprightAtOrigin) {
    const DesignItem item;
    EXPECT_EQ(item.x, 0.0);
    EXPECT_EQ(item.y, 0.0);
    EXPECT_EQ(item.orientation, Orientation(1.0, 0.0));
    EXPECT_TRUE(item.attributes.empty());
    EXPECT_TRUE(item.error.empty());
    EXPECT_EQ(item.spec, DesignItemSpec());
}

TEST(DesignItemTest, CopiesAreDeep) {
    const DesignItemSpec catalogueEntry = twoPinSpec();
    CircuitItem first;
    first.spec = catalogueEntry;
    first.attributes["Name"] = "R1";
    first.error = "old";

    // The edits below touch the pads, lines, attributes and error of the copy; none may show
    // through in the first item or in the catalogue entry it was filled from.
    CircuitItem second = first;
    second.spec.pads.clear();
    second.spec.pads.push_back({0.0, 0.0, PIN_WIRE_END, "p"});
    second.spec.lines.clear();
    second.attributes["Name"] = "R2";
    second.error.clear();

    EXPECT_EQ(first.spec, catalogueEntry);
    EXPECT_EQ(first.attributes.at("Name"), "R1");
    EXPECT_EQ(first.error, "old");
    EXPECT_EQ(second.spec.pads.size(), 1u);

    MonitorItem assigned;
    // A MonitorItem can be built from a CircuitItem. As the two types differ, the comparison goes
    // through their DesignItem part.
    assigned = MonitorItem(first);
    EXPECT_EQ(static_cast<const DesignItem&>(assigned), static_cast<const DesignItem&>(first));
    auto& self = assigned;
    // Self-assignment must leave the contents whole; an assignment that cleared its target before
    // copying would lose them here.
    assigned = self;
    EXPECT_EQ(static_cast<const DesignItem&>(assigned), static_cast<const DesignItem&>(first));
}

TEST(ItemOrientationTest, PinsTurnWithTheItem) {
    DesignItem item;
    item.x = 100.0;
    item.y = 50.0;
    const DesignItemPad pad{10.0, 0.0, PIN_ANALOG, ""};

    struct Case {
        Orientation orientation;
        Position<double> expected;
    };
    const Case cases[] = {
        {kUpright, {110.0, 50.0}},
        {kQuarter, {100.0, 60.0}}, // a quarter turn is clockwise on screen: +x goes to +y (down)
        {kHalf, {90.0, 50.0}},
        {kThreeQuarters, {100.0, 40.0}},
    };
    // For the quarter turn, (10, 0) times i is (0, 10), and adding the item's place (100, 50)
    // gives (100, 60).
    for (const Case& c : cases) {
        item.orientation = c.orientation;
        EXPECT_EQ(boardPoint(item, pad), c.expected) << c.orientation;
    }
}

TEST(ItemOrientationTest, OffAxisPointTurnsAsComplexProduct) {
    // (3, 4) x i = (-4, 3); x -1 = (-3, -4); x -i = (4, -3).
    EXPECT_EQ(orientPoint(kQuarter, 3.0, 4.0), (Position<double>{-4.0, 3.0}));
    EXPECT_EQ(orientPoint(kHalf, 3.0, 4.0), (Position<double>{-3.0, -4.0}));
    EXPECT_EQ(orientPoint(kThreeQuarters, 3.0, 4.0), (Position<double>{4.0, -3.0}));

    DesignItem item;
    item.x = 5.0;
    item.y = 5.0;
    item.orientation = kQuarter;
    EXPECT_EQ(boardPoint(item, 1.0, 0.0), (Position<double>{5.0, 6.0}));
}

TEST(ItemOrientationTest, LinesTurnAtBothEnds) {
    const DesignItemReprLine line{-10.0, 0.0, -6.0, 2.0};
    EXPECT_EQ(orientLine(kUpright, line), line);
    // Both ends turn about the item's origin, not about the middle of the line: (-10, 0) goes to
    // (0, -10) and (-6, 2) to (-2, -6).
    EXPECT_EQ(orientLine(kQuarter, line), (DesignItemReprLine{0.0, -10.0, -2.0, -6.0}));
    EXPECT_EQ(orientLine(kHalf, line), (DesignItemReprLine{10.0, 0.0, 6.0, -2.0}));
}

TEST(ItemOrientationTest, ArcsTurnTheirCentreAndShiftTheirStart) {
    const DesignItemReprCircle arc{2.0, 0.0, 5.0, 0.0, 180.0};

    // The centre (2, 0) turns to (0, 2) like a point. Arc angles grow against the clock while the
    // turn is clockwise, so the start moves by -90 degrees, written as 270; span and radius don't
    // change.
    const DesignItemReprCircle quarter = orientCircle(kQuarter, arc);
    EXPECT_EQ(quarter.x, 0.0);
    EXPECT_EQ(quarter.y, 2.0);
    EXPECT_EQ(quarter.startAngle, 270.0); // drawn from 270 to 450: through 0 to 90
    EXPECT_EQ(quarter.spanAngle, 180.0);
    EXPECT_EQ(quarter.radius, 5.0);

    struct Case {
        Orientation orientation;
        double offset;
    };
    // An orientation off the quarter turns, even by 0.0001, gets offset 0. The -0.0 must still
    // count as zero, since complex products can yield it: the real part of -1 times i is -0.0.
    const Case cases[] = {{kUpright, 0.0},   {kQuarter, 270.0},    {kHalf, 180.0},      {kThreeQuarters, 90.0},
                          {{0.6, 0.8}, 0.0}, {{-0.0, 1.0}, 270.0}, {{1.0, 0.0001}, 0.0}};
    for (const Case& c : cases) {
        EXPECT_EQ(arcAngleOffset(c.orientation), c.offset) << c.orientation;
    }
}

// Sizes are swapped rather than turned as a point, which would make one negative: (20, 10) times i
// is (-10, 20).
TEST(ItemOrientationTest, BoxSwapsForVerticalOrientations) {
    const DesignItemSpec spec = twoPinSpec();
    EXPECT_EQ(orientedBoxSize(spec, kUpright), (BoxSize{20.0, 10.0}));
    EXPECT_EQ(orientedBoxSize(spec, kHalf), (BoxSize{20.0, 10.0}));
    EXPECT_EQ(orientedBoxSize(spec, kQuarter), (BoxSize{10.0, 20.0}));
    EXPECT_EQ(orientedBoxSize(spec, kThreeQuarters), (BoxSize{10.0, 20.0}));
}

TEST(ItemOrientationTest, RotateFollowsTheKindsFlags) {
    DesignItem item;

    // Rotatable: four quarter turns bring the item back upright, through i, -1 and -i.
    item.spec.rotatable = true;
    // The fourth turn must land exactly on upright, as the comparison has no tolerance and the
    // next part starts from that orientation.
    const Orientation expected[] = {kQuarter, kHalf, kThreeQuarters, kUpright};
    for (const Orientation& o : expected) {
        EXPECT_TRUE(rotateItem(item));
        EXPECT_EQ(item.orientation, o);
    }

    // Only flippable: between 1 and -1.
    item.spec.rotatable = false;
    item.spec.flippable = true;
    // With only the flip allowed, a step is a half turn, so two calls bring the item back.
    EXPECT_TRUE(rotateItem(item));
    EXPECT_EQ(item.orientation, kHalf);
    EXPECT_TRUE(rotateItem(item));
    EXPECT_EQ(item.orientation, kUpright);

    // Neither: unchanged, even when turned before.
    item.spec.flippable = false;
    item.orientation = kQuarter;
    EXPECT_FALSE(rotateItem(item));
    EXPECT_EQ(item.orientation, kQuarter);
}

TEST(ItemNamesTest, FirstFreeNumberAfterTheShortName) {
    const std::unordered_set<std::string> taken{"R1", "R2", "R4", "C3"};
    const auto isTaken = [&](const std::string& name) { return taken.contains(name); };
    // Counting starts at 1 and stops at the first name the callback doesn't report as taken: R1
    // and R2 are taken, so R3 fills the gap before R4. Numbers are separate for each short name,
    // and C3 does not keep C1 from being given.
    EXPECT_EQ(nextItemName("R", isTaken), "R3");
    EXPECT_EQ(nextItemName("C", isTaken), "C1");
    EXPECT_EQ(nextItemName("L", isTaken), "L1");
}
