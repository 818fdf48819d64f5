/*
 * Checks that wires are brought to a normal form: overlapping or continuing wires merged, wires
 * cut where pins or loose ends touch them, and names kept or newly given by fixed rules. Tests on
 * circuits build items, run normalise() and compare what wiresOf() reads back from the pins.
 * Others call the core on bare wires and pads. Hand-written cases state the rules, while random
 * input is checked against a plain reference algorithm, against a second run of the normaliser,
 * and against recorded results. The recorded results depend on the exact order of random draws, so
 * those loops cannot be reordered freely.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <map>
#include <random>
#include <set>
#include <stdexcept>
#include <string>
#include <tuple>
#include <vector>

#include "RandomSheets.h"
#include "compile/CircuitFixture.h"
#include "compile/netlist/WireNormaliser.h"
#include "model/factories/CircuitItemFactory.h"
#include "model/items/ItemOrientation.h"
#include "support/LogCapture.h"

namespace {

using namespace circuit_fixture;
using ostrel_algo::Pad;
using ostrel_algo::Wire;

// A wire item as its pins show it: name and the two pin positions, the lower one first.
struct Seen {
    std::string name;
    double x1, y1, x2, y2;
    // Position comes before name, so a list sorts from left to right and then upwards in y.
    // Expected and actual lists must both be sorted this way before they are compared.
    bool operator<(const Seen& o) const {
        return std::tie(x1, y1, x2, y2, name) < std::tie(o.x1, o.y1, o.x2, o.y2, o.name);
    }
    bool operator==(const Seen& o) const {
        return name == o.name && x1 == o.x1 && y1 == o.y1 && x2 == o.x2 && y2 == o.y2;
    }
};

// Lets the test framework print readable wires when a comparison fails.
std::ostream& operator<<(std::ostream& out, const Seen& s) {
    return out << s.name << " (" << s.x1 << "," << s.y1 << ")-(" << s.x2 << "," << s.y2 << ")";
}

// Uses the overload that takes a wire kind and a refresh function; the overload with a factory has
// its own test. Exceptions pass through, which the test of a nameless wire relies on.
void normalise(Circuit& circuit) {
    ostrel_test::LogCapture quiet(ostrel::PEEK);
    ostrel_algo::simplifyCircuit(circuit, wireKind(), refreshWire);
}

// Reads positions from the pins rather than from the item's own fields, so a wire whose pins were
// not updated shows up as wrong. It also checks that a wire is stored under its own name and has
// two pins.
std::vector<Seen> wiresOf(const Circuit& circuit) {
    std::vector<Seen> seen;
    for (const auto& [key, item] : circuit.items) {
        if (item.spec.typeName != "Wire") {
            continue;
        }
        EXPECT_EQ(key, item.attributes.at("Name"));
        EXPECT_EQ(item.spec.pads.size(), 2u);
        Position<double> a = boardPoint(item, item.spec.pads[0]);
        Position<double> b = boardPoint(item, item.spec.pads[1]);
        // Puts the ends in a fixed order, so the direction in which a wire was drawn does not
        // affect the comparison.
        if (b < a) {
            std::swap(a, b);
        }
        seen.push_back({key, a.x, a.y, b.x, b.y});
    }
    std::sort(seen.begin(), seen.end());
    return seen;
}

// The resistor's pins lie at x -10 and +10 from its position.
DesignItem resistorWithPin0At(const std::string& name, double x, double y) {
    // Shifts the item by 10 so that pin 0 lands on the given point: for x = 4 the resistor sits at
    // 14, with its pins at 4 and 24.
    return item("Resistor", name, x + 10, y);
}

struct NormaliseCase {
    const char* what;
    std::vector<DesignItem> items;
    std::vector<Seen> expected;
};

TEST(WireNormaliserTest, MergesCutsAndDropsWires) {
    // Overlaps are merged before cuts are made. In the case with B from (40, -10) to (40, 30), A's
    // end at (40, 0) disappears into B, so H stays whole. Where A and B both start at (40, 0), the
    // merged wire still ends there and cuts H into 0 to 40 and 40 to 50. Cut pieces lose the old
    // name, while merged wires keep one.
    const std::vector<NormaliseCase> cases = {
        {"overlapping collinear wires merge under the first name",
         {wire("A", 0, 0, 4, 0), wire("B", 2, 0, 6, 0)},
         {{"A", 0, 0, 6, 0}}},
        {"wires continuing each other where nothing connects merge",
         {wire("A", 0, 0, 4, 0), wire("B", 4, 0, 8, 0)},
         {{"A", 0, 0, 8, 0}}},
        {"a pin where they meet keeps them apart",
         {wire("A", 0, 0, 4, 0), wire("B", 4, 0, 8, 0), resistorWithPin0At("R1", 4, 0)},
         {{"A", 0, 0, 4, 0}, {"B", 4, 0, 8, 0}}},
        {"a junction with a vertical wire end keeps them apart",
         {wire("A", 0, 0, 4, 0), wire("B", 4, 0, 8, 0), wire("C", 4, 0, 4, 4)},
         {{"A", 0, 0, 4, 0}, {"C", 4, 0, 4, 4}, {"B", 4, 0, 8, 0}}},
        {"a loose end on a perpendicular wire cuts it into newly named pieces",
         {wire("V", 4, -4, 4, 4), wire("H", 0, 0, 4, 0)},
         {{"H", 0, 0, 4, 0}, {"Wire1", 4, -4, 4, 0}, {"Wire2", 4, 0, 4, 4}}},
        {"wires crossing in their middles are not cut",
         {wire("V", 4, -4, 4, 4), wire("H", 0, 0, 8, 0)},
         {{"H", 0, 0, 8, 0}, {"V", 4, -4, 4, 4}}},
        {"a wire inside a longer one disappears",
         {wire("Long", 0, 0, 10, 0), wire("Short", 2, 0, 4, 0)},
         {{"Long", 0, 0, 10, 0}}},
        {"of two wires starting together the shorter sorts first and names the merge",
         {wire("Long", 0, 0, 10, 0), wire("Short", 0, 0, 4, 0)},
         {{"Short", 0, 0, 10, 0}}},
        {"a wire of zero length is removed", {wire("Z", 3, 3, 3, 3), wire("A", 0, 0, 0, 5)}, {{"A", 0, 0, 0, 5}}},
        {"a pin strictly inside a wire cuts it",
         {wire("A", 0, 0, 20, 0), resistorWithPin0At("R1", 8, 0)},
         {{"Wire1", 0, 0, 8, 0}, {"Wire2", 8, 0, 20, 0}}},
        {"cuts at a pin on a vertical line",
         {wire("A", 0, 0, 0, 20), item("Resistor", "R1", 0, 18, {0.0, 1.0})},
         {{"Wire1", 0, 0, 0, 8}, {"Wire2", 0, 8, 0, 20}}},
        {"a wire drawn backwards is merged like any other",
         {wire("A", 4, 0, 0, 0), wire("B", 2, 0, 6, 0)},
         {{"A", 0, 0, 6, 0}}},
        {"a vertical wire drawn upwards is merged like any other",
         {wire("A", 0, 4, 0, 0), wire("B", 0, 2, 0, 6), wire("C", 0, 10, 0, 6)},
         {{"A", 0, 0, 0, 10}}},
        {"a vertical wire's loose end cuts the horizontal wire it stops on",
         {wire("A", 0, 0, 10, 0), wire("C", 5, 0, 5, 5)},
         {{"Wire1", 0, 0, 5, 0}, {"C", 5, 0, 5, 5}, {"Wire2", 5, 0, 10, 0}}},
        {"a loose end left where two wires started together cuts the wire it stops on",
         {wire("H", 0, 0, 50, 0), wire("A", 40, 0, 40, 20), wire("B", 40, 0, 40, 30)},
         {{"A", 40, 0, 40, 30}, {"Wire1", 0, 0, 40, 0}, {"Wire2", 40, 0, 50, 0}}},
        {"a wire swallowed by a longer one leaves no cut where its ends were, and the uncut wire keeps its name",
         {wire("H", 0, 0, 50, 0), wire("A", 40, 0, 40, 20), wire("B", 40, -10, 40, 30)},
         {{"B", 40, -10, 40, 30}, {"H", 0, 0, 50, 0}}},
        {"a loose end of the same direction never cuts",
         {wire("A", 0, 0, 10, 0), wire("B", 4, 0, 6, 0), wire("V", 20, 0, 20, 9)},
         {{"A", 0, 0, 10, 0}, {"V", 20, 0, 20, 9}}},
    };
    for (const NormaliseCase& c : cases) {
        // Adds the case's description to failure messages, since the cases share the same checks.
        SCOPED_TRACE(c.what);
        Circuit circuit;
        for (const DesignItem& made : c.items) {
            add(circuit, made);
        }
        normalise(circuit);
        // The table may list wires in whatever order reads best; the sorted copy brings them into
        // the order of wiresOf().
        std::vector<Seen> expected = c.expected;
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(wiresOf(circuit), expected);
        // Resistors are there to supply pins and must come through as resistors, not be replaced
        // by a wire of the same name.
        EXPECT_TRUE(circuit.items.count("R1") == 0 || circuit.items.at("R1").spec.typeName == "Resistor");
    }
}

TEST(WireNormaliserTest, WireNamedLikeAnotherItemGetsTheFirstFreeWireName) {
    Circuit circuit;
    add(circuit, item("Resistor", "R1", 50, 50));
    // The wire's name belongs to the resistor, so the wire needs a new one. Its old key, Wire7, is
    // not used as a name: numbering starts at the first free number, giving Wire1.
    circuit.items.emplace("Wire7", wire("R1", 0, 20, 5, 20)); // keyed apart from its name, as a hand-edited file may
    normalise(circuit);
    const std::vector<Seen> expected = {{"Wire1", 0, 20, 5, 20}};
    EXPECT_EQ(wiresOf(circuit), expected);
    EXPECT_EQ(circuit.items.at("R1").spec.typeName, "Resistor");
}

TEST(WireNormaliserTest, RebuildsEachWireItemFromItsEnds) {
    Circuit circuit;
    add(circuit, wire("A", 0, 0, 4, 0));
    add(circuit, wire("B", 2, 0, 6, 0));
    add(circuit, wire("V", 1, 7, 1, 2));
    normalise(circuit);

    // A from 0 to 4 and B from 2 to 6 merge into 0 to 6, so the length is 6 and the item's
    // position is the middle, x = 3. The length is stored as text with six decimals.
    const DesignItem& a = circuit.items.at("A");
    EXPECT_EQ(a.attributes.at("length"), "6.000000");
    EXPECT_EQ(a.x, 3.0);
    EXPECT_EQ(a.y, 0.0);
    EXPECT_EQ(a.orientation, std::complex<double>(1.0, 0.0));
    EXPECT_EQ(a.spec.typeName, "Wire");

    // Drawn from y = 7 to y = 2, V is rebuilt from its lower end: the middle is 4.5, the
    // orientation is a quarter turn, and pin 0 lies at (1, 2).
    const DesignItem& v = circuit.items.at("V");
    EXPECT_EQ(v.attributes.at("length"), "5.000000");
    EXPECT_EQ(v.x, 1.0);
    EXPECT_EQ(v.y, 4.5);
    EXPECT_EQ(v.orientation, std::complex<double>(0.0, 1.0));
    EXPECT_EQ(boardPoint(v, v.spec.pads[0]), (Position<double>{1, 2}));
}

TEST(WireNormaliserTest, FactoryGivesTheNewWiresTheirKindAndPins) {
    CircuitItemFactory factory(&catalogue());
    Circuit circuit;
    add(circuit, wire("V", 4, -4, 4, 4));
    add(circuit, wire("H", 0, 0, 4, 0));
    {
        ostrel_test::LogCapture quiet(ostrel::PEEK);
        ostrel_algo::simplifyCircuit(circuit, factory);
    }
    std::vector<Seen> expected = {{"H", 0, 0, 4, 0}, {"Wire1", 4, -4, 4, 0}, {"Wire2", 4, 0, 4, 4}};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(wiresOf(circuit), expected);
    // The pieces of V are new items, so their width, line and pin type have to come from the
    // factory.
    const DesignItem& piece = circuit.items.at("Wire1");
    EXPECT_EQ(piece.spec.width, 4.0);
    EXPECT_EQ(piece.spec.lines.size(), 1u);
    EXPECT_EQ(piece.spec.pads[0].type, PIN_WIRE_END);

    // The name H is already in use in the circuit, as are Wire1 and Wire2 from the cut above, so
    // the added wire becomes Wire3.
    ostrel_algo::mergeWire(circuit, Wire{Pad{{0, 9}, 2}, Pad{{3, 9}, 2}, "H", false}, factory);
    EXPECT_EQ(circuit.items.at("Wire3").attributes.at("length"), "3.000000");
}

TEST(WireNormaliserTest, NamesAreStableAndNewNamesTakeTheSmallestFreeNumber) {
    Circuit circuit;
    add(circuit, item("Resistor", "Wire1", 100, 100)); // the name Wire1 is taken by a part
    add(circuit, wire("Wire3", 0, 30, 10, 30));        // survives with its own name
    add(circuit, wire("V", 4, -4, 4, 4));
    add(circuit, wire("H", 0, 0, 4, 0)); // cuts V into two unnamed pieces
    normalise(circuit);
    // The two pieces of V need names. Wire1 is held by the resistor and Wire3 by a wire that
    // survives, so they get Wire2 and Wire4.
    const std::vector<Seen> expected = {
        {"H", 0, 0, 4, 0}, {"Wire3", 0, 30, 10, 30}, {"Wire2", 4, -4, 4, 0}, {"Wire4", 4, 0, 4, 4}};
    std::vector<Seen> sorted = expected;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(wiresOf(circuit), sorted);

    // A normal form stays as it is, names included.
    const std::vector<Seen> before = wiresOf(circuit);
    // A second run must not renumber: Wire2 and Wire4 keep their names although they were
    // generated.
    normalise(circuit);
    EXPECT_EQ(wiresOf(circuit), before);
}

TEST(WireNormaliserTest, IdenticalWiresCountAsOneNamedByTheFirstMet) {
    Circuit circuit;
    add(circuit, wire("P", 0, 0, 4, 0));
    // Q is P drawn backwards; once the ends are put in order, the two are the same wire.
    add(circuit, wire("Q", 4, 0, 0, 0));
    std::string first;
    // Which of the two is met first depends on the iteration order of the item container, so the
    // expected name is read from the circuit instead of being written down.
    for (const auto& [key, made] : circuit.items) {
        first = key;
        break;
    }
    normalise(circuit);
    const std::vector<Seen> expected = {{first, 0, 0, 4, 0}};
    EXPECT_EQ(wiresOf(circuit), expected);
}

TEST(WireNormaliserTest, WireWithoutNameFailsBeforeTheCircuitChanges) {
    Circuit circuit;
    add(circuit, wire("A", 0, 0, 4, 0));
    add(circuit, wire("B", 2, 0, 6, 0));
    // A and B alone would merge, so a run that changed items before noticing the wire without a
    // name would be caught by the comparison with the copy.
    DesignItem nameless = wire("C", 0, 5, 5, 5);
    nameless.attributes.erase("Name");
    circuit.items.emplace("C", nameless);
    const auto before = circuit.items;
    EXPECT_THROW(normalise(circuit), std::out_of_range);
    EXPECT_EQ(circuit.items, before);
}

TEST(WireNormaliserTest, ItemsAtPositionsThatAreNotNumbersAreLeftAlone) {
    Circuit circuit;
    DesignItem broken = wire("Broken", 0, 0, 4, 0);
    // NaN compares false with every number, itself included, so such a position has no place in an
    // ordered set of pads or wires. Items like this must be passed over while the rest is still
    // normalised.
    broken.x = std::nan("");
    add(circuit, broken);
    DesignItem part = item("Resistor", "R1", 10, 0);
    part.y = std::nan("");
    add(circuit, part);
    add(circuit, wire("A", 0, 0, 4, 0));
    add(circuit, wire("B", 4, 0, 8, 0));
    normalise(circuit);
    // Broken, R1 and the merged A remain; B has gone into A, which now runs from 0 to 8.
    EXPECT_EQ(circuit.items.size(), 3u);
    // isnan is needed because an equality check fails for NaN even when the value is untouched.
    EXPECT_TRUE(std::isnan(circuit.items.at("Broken").x));
    EXPECT_TRUE(std::isnan(circuit.items.at("R1").y));
    EXPECT_EQ(circuit.items.at("A").attributes.at("length"), "8.000000");
}

TEST(WireNormaliserTest, CoreLogsItsPhasesAtDebugLevel) {
    ostrel_algo::Wiring wiring;
    wiring.wires.insert(Wire{Pad{{0, 0}, Pad::HORIZONTAL_END}, Pad{{4, 0}, Pad::HORIZONTAL_END}, "A", false});
    ostrel_test::LogCapture log(ostrel::DEBUG);
    const ostrel_algo::Wiring result = ostrel_algo::simplifyCircuit(wiring);
    // These texts are matched as they stand, so rewording a log message in the core means changing
    // this list too.
    for (const char* phase : {"Adding nodes from wires", "Keeping true nodes", "Separating wires into h and v",
                              "creating pad maps", "merging V overlapping wires", "merging H overlapping wires",
                              "cutting wires v", "cutting wires h", "Added node from wire: 0, 0", "{4,0}"}) {
        EXPECT_TRUE(log.contains(phase)) << phase;
    }
    // Loose ends come back as pads of their direction.
    const std::set<Pad> pads = {Pad{{0, 0}, Pad::HORIZONTAL_END}, Pad{{4, 0}, Pad::HORIZONTAL_END}};
    EXPECT_EQ(result.pads, pads);
    EXPECT_EQ(result.wires.size(), 1u);
}

// Cutting as the rule states it: every pad in turn splits every piece it lies strictly inside.
std::vector<Wire> referenceSlice(const std::vector<Wire>& wires, const std::vector<Pad>& pads, bool vertical) {
    // Picks the coordinate along the line. The other coordinate is ignored, so a pad beside the
    // line cuts as well.
    auto along = [vertical](const Pad& p) { return vertical ? p.pos.y : p.pos.x; };
    std::vector<Wire> result;
    for (const Wire& w : wires) {
        std::vector<Wire> pieces = {w};
        for (const Pad& p : pads) {
            std::vector<Wire> next;
            for (const Wire& r : pieces) {
                // Strict on both sides: a pad at an end cuts nothing, so no piece has zero length.
                // After a cut, a further pad at the same coordinate sits on the ends of two pieces
                // and has no effect.
                if (along(r.start) < along(p) && along(p) < along(r.end)) {
                    // A cut end takes the pad's position but not its type; the type comes from the
                    // wire's matching end. A wire from 2 to 9 with types 1 and 2, cut at 5, gives
                    // 2 to 5 and 5 to 9, both with types 1 and 2. The pieces lose the name.
                    next.push_back(Wire{r.start, Pad{p.pos, r.end.type}, "", r.vertical});
                    next.push_back(Wire{Pad{p.pos, r.start.type}, r.end, "", r.vertical});
                } else {
                    next.push_back(r);
                }
            }
            pieces = next;
        }
        // The lower piece is stored first and wires stay in input order, so the result can be
        // compared index by index.
        result.insert(result.end(), pieces.begin(), pieces.end());
    }
    return result;
}

TEST(WireNormaliserTest, SliceMatchesCuttingPadByPad) {
    // A fixed seed makes a failing round repeatable with the same standard library. The numbers
    // may differ between libraries, which does no harm because the reference is computed from the
    // same input.
    std::mt19937 random(7);
    std::uniform_int_distribution<int> coordinate(0, 12);
    ostrel_test::LogCapture quiet(ostrel::PEEK);
    for (int round = 0; round < 300; ++round) {
        const bool vertical = round % 2 == 0;
        std::vector<Wire> wires;
        // Makes one to four attempts. An attempt with equal ends is skipped, so a round may also
        // have no wires at all.
        for (int i = coordinate(random) % 4; i >= 0; --i) {
            int a = coordinate(random);
            int b = coordinate(random);
            if (a == b) {
                continue;
            }
            // Slicing expects the start below the end; with the ends reversed, the strict
            // comparison would find no pad between them.
            if (b < a) {
                std::swap(a, b);
            }
            const Position<double> from = vertical ? Position<double>{3, double(a)} : Position<double>{double(a), 3};
            const Position<double> to = vertical ? Position<double>{3, double(b)} : Position<double>{double(b), 3};
            wires.push_back(Wire{Pad{from, 1}, Pad{to, 2}, "w" + std::to_string(i), vertical});
        }
        std::vector<Pad> pads;
        for (int i = coordinate(random) % 6; i > 0; --i) {
            // Pads off the line too, and several at one coordinate: only the first of them cuts.
            const double other = 3 + coordinate(random) % 2;
            const double at = coordinate(random);
            pads.push_back(Pad{vertical ? Position<double>{other, at} : Position<double>{at, other}, i % 3});
        }
        // Both get the pads in the same unsorted order, which matters: of several pads at one
        // coordinate, the first decides the position of the cut.
        const std::vector<Wire> fast = ostrel_algo::sliceWires(wires, pads, vertical);
        const std::vector<Wire> reference = referenceSlice(wires, pads, vertical);
        // Stops the test on a difference in size, because the loop below indexes both lists.
        ASSERT_EQ(fast.size(), reference.size()) << "round " << round;
        for (std::size_t i = 0; i < fast.size(); ++i) {
            EXPECT_EQ(fast[i], reference[i]) << "round " << round;
            EXPECT_EQ(fast[i].name, reference[i].name) << "round " << round;
            EXPECT_EQ(fast[i].start.pos, reference[i].start.pos);
        }
    }
}

// The normaliser runs after every edit: its result must already be a normal form, or wires would keep changing
// (and being renamed) on edits that do not touch them.
TEST(WireNormaliserTest, NormalisingTwiceChangesNothingOnRandomSheets) {
    std::mt19937 random(99);
    std::uniform_int_distribution<int> grid(0, 6);
    for (int round = 0; round < 300; ++round) {
        Circuit circuit;
        const int wires = 1 + round % 12;
        for (int i = 0; i < wires; ++i) {
            const double fixed = grid(random) * 10.0;
            const double a = grid(random) * 10.0;
            const double b = grid(random) * 10.0;
            const std::string name = "W" + std::to_string(i);
            // Ends are drawn independently, so zero-length, backward and repeated wires occur
            // among the input too.
            add(circuit, random() % 2 == 0 ? wire(name, a, fixed, b, fixed) : wire(name, fixed, a, fixed, b));
        }
        for (int i = random() % 4; i > 0; --i) {
            // The two coordinates are drawn within one call, so their order is up to the compiler.
            // That is acceptable here, where the property must hold for whatever sheet results,
            // but would not be for recorded results.
            add(circuit, resistorWithPin0At("R" + std::to_string(i), grid(random) * 10.0, grid(random) * 10.0));
        }
        // Kept for the failure message, since the circuit is changed in place.
        const std::vector<Seen> input = wiresOf(circuit);
        normalise(circuit);
        const std::vector<Seen> once = wiresOf(circuit);
        normalise(circuit);
        ASSERT_EQ(wiresOf(circuit), once) << "round " << round << " " << testing::PrintToString(input);
    }
}

// Random sheets against the results recorded for them: overlaps, continuations, T-junctions, crossings, pins on
// wires, repeated and backward wires, and names that clash, for the whole normaliser and for its core.
std::map<std::string, std::string> goldenBlocks() {
    std::ifstream file(std::string(OSTREL_TEST_DATA_DIR) + "/files/wire_normaliser_random_sheets.txt");
    std::map<std::string, std::string> blocks;
    std::string line;
    // Points at the text of the current block inside the map. Inserting into a std::map does not
    // move existing elements, so the pointer stays valid.
    std::string* block = nullptr;
    while (std::getline(file, line)) {
        // The whole header line, such as "sheet 12", is the key. Lines before the first header are
        // dropped, and the result lines written by describe() do not begin with either word.
        if (line.rfind("sheet ", 0) == 0 || line.rfind("wiring ", 0) == 0) {
            block = &blocks[line];
        } else if (block != nullptr) {
            *block += line + "\n";
        }
    }
    return blocks;
}

TEST(WireNormaliserTest, RandomSheetsComeOutAsRecorded) {
    const std::map<std::string, std::string> golden = goldenBlocks();
    // A file that cannot be opened gives an empty map, which is caught here before at() would
    // throw. The expected number is 60 sheets plus 40 wirings, so 100.
    ASSERT_EQ(golden.size(), static_cast<std::size_t>(random_sheets::kSheets + random_sheets::kWirings))
        << "missing golden file";
    // One generator serves all sheets and then the wirings. A change in the number or order of
    // draws for one sheet shifts everything after it, and the golden file would have to be
    // recorded again.
    random_sheets::Draw draw(20);
    for (int k = 0; k < random_sheets::kSheets; ++k) {
        Circuit circuit = random_sheets::sheet(draw, random_sheets::sheetWires(k), random_sheets::sheetSpan(k));
        // A copy of the sheet before normalising, so that a failure can show what was drawn.
        const Circuit drawn = circuit;
        normalise(circuit);
        EXPECT_EQ(random_sheets::describe(circuit), golden.at("sheet " + std::to_string(k)))
            << "sheet " << k << " as drawn:\n"
            << random_sheets::describe(drawn);
    }
    ostrel_test::LogCapture quiet(ostrel::PEEK);
    for (int k = 0; k < random_sheets::kWirings; ++k) {
        // Continues with the same generator after the last sheet, with 2 to 15 wires on grids 3 to
        // 7 wide. Running this loop alone or first would produce other wirings than those
        // recorded.
        const ostrel_algo::Wiring wiring = random_sheets::wiring(draw, 2 + k % 14, 3 + k % 5);
        EXPECT_EQ(random_sheets::describe(ostrel_algo::simplifyCircuit(wiring)),
                  golden.at("wiring " + std::to_string(k)))
            << "wiring " << k << ":\n"
            << random_sheets::describe(wiring);
    }
}

} // namespace
