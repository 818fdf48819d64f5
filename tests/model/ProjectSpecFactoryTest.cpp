/*
 * Checks what ProjectSpecFactory derives from a set of circuits: the digital and analog ports in
 * use, the pins on each side of a sheet, the circuit taken as top sheet and the text that explains
 * that choice. The fixture makes items through a CircuitItemFactory, puts them into circuits keyed
 * by item name and hands those to a new ProjectSpecFactory for each build. Tests on the choice of
 * the top sheet describe their circuits in the short Drawn form, which draw() expands. Several
 * tests build the same circuits in two orders, since the result must not depend on the order of
 * reading.
 */
#include <gtest/gtest.h>

#include <complex>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "model/ProjectSpecFactory.h"
#include "model/catalogue/CircuitItemsSpec.h"
#include "model/factories/CircuitItemFactory.h"

namespace {

// Orientations are unit complex numbers. Down is the positive imaginary direction, so this axis
// runs like y, where the pin order below takes the smaller value first.
const std::complex<double> RIGHT{1.0, 0.0};
const std::complex<double> LEFT{-1.0, 0.0};
const std::complex<double> DOWN{0.0, 1.0};
const std::complex<double> UP{0.0, -1.0};

// Turns short descriptions into items, circuits and specs. gtest makes a new fixture for each
// test, so a test cannot see items or settings left by another.
class ProjectSpecFactoryTest : public testing::Test {
protected:
    // Works on a copy of what the factory made, so the caller gets a plain value and the factory's
    // own item is freed on return.
    DesignItem item(const std::string& type, const std::string& name, std::complex<double> orientation = RIGHT,
                    double x = 0.0, double y = 0.0) {
        auto made = factory.createItem(type);
        EXPECT_NE(made, nullptr) << type;
        // The ASSERT macros cannot be used in a function that returns a value. EXPECT_NE above
        // records an unknown type and goes on, so a default item stands in and the null pointer is
        // not dereferenced.
        DesignItem placed = made ? *made : DesignItem{};
        placed.attributes["Name"] = name;
        placed.orientation = orientation;
        placed.x = x;
        placed.y = y;
        return placed;
    }

    // Takes the port as text because attributes are strings, which also lets a test pass text that
    // is no number or lies out of range.
    DesignItem port(const std::string& type, const std::string& name, const std::string& port) {
        DesignItem placed = item(type, name);
        placed.attributes["Port"] = port;
        return placed;
    }

    // Keys each item by its "Name" attribute. An item without one makes at() throw
    // std::out_of_range, and a later item of the same name replaces the earlier one, so names
    // within a circuit must differ.
    static Circuit circuit(const std::string& name, const std::vector<DesignItem>& items) {
        Circuit made;
        // The circuit's name is set nowhere else here than as the last part of its path, and the
        // tests find the circuit under that name in the spec.
        made.path = ResourcePath({"projects", "demo", "circuit", name}, "/home/u", "yml");
        for (const DesignItem& placed : items) {
            made.items[placed.attributes.at("Name")] = placed;
        }
        return made;
    }

    // A circuit as drawn: a resistor, marked `is_main` or not, with a pin or not, and sheets showing circuits.
    struct Drawn {
        // Everything but the name has a default, so {"filter"} stands for an unmarked circuit with
        // no pin and no sheet.
        Drawn(std::string name, bool marked = false, bool pin = false, std::vector<std::string> shows = {})
            : name(std::move(name)), marked(marked), pin(pin), shows(std::move(shows)) {}
        std::string name;
        bool marked;
        bool pin;
        std::vector<std::string> shows; // what its sheets show; "" for a disabled sheet
    };

    // Gives each circuit a resistor R1, a pin p if asked for, and sheets S1, S2 and so on. For
    // example {"main", false, false, {"filter"}} becomes a circuit with R1 and S1, where S1 names
    // filter. The result keeps the order of the drawings, so a test can reverse it.
    std::vector<Circuit> draw(const std::vector<Drawn>& drawings) {
        std::vector<Circuit> circuits;
        for (const Drawn& drawn : drawings) {
            std::vector<DesignItem> items{item("Resistor", "R1")};
            if (drawn.pin) {
                items.push_back(item("HierarchicalPin", "p"));
            }
            for (std::size_t i = 0; i < drawn.shows.size(); ++i) {
                // Numbered from 1 so that the names differ: circuit() keys items by name, and of
                // two sheets with one name just the last would remain.
                DesignItem sheet = item("HierarchicalSheet", "S" + std::to_string(i + 1));
                sheet.attributes["HierarchicalSheet"] = drawn.shows[i];
                items.push_back(sheet);
            }
            circuits.push_back(circuit(drawn.name, items));
            // Set on the stored circuit, since circuit() takes nothing but a name and items.
            circuits.back().is_main = drawn.marked;
        }
        return circuits;
    }

    // The interface may be null, which stands for a project without declared signals; most tests
    // leave it so.
    ProjectSpec build(const std::vector<Circuit>& circuits, const ProjectInterface* interface = nullptr) {
        return ProjectSpecFactory().build("demo", "/home/u/demo", circuits, interface);
    }

    // Must stay declared before the factory, which holds its address. Members are built in this
    // order and destroyed in reverse, so the catalogue outlives the factory.
    CircuitItemsSpec catalogue;
    CircuitItemFactory factory{&catalogue};
};

} // namespace

// Takes one small project through the whole build. S1 names no circuit, so it is the pins of sub,
// not a sheet showing it, that keep sub from being the top.
TEST_F(ProjectSpecFactoryTest, TopAndSubSheetExample) {
    const Circuit top = circuit(
        "top", {port("DigitalOutput", "DO1", "3"), port("AnalogInput", "AI1", "7"), item("HierarchicalSheet", "S1")});
    const Circuit sub = circuit("sub", {item("HierarchicalPin", "in", RIGHT), item("HierarchicalPin", "out", LEFT),
                                        port("AnalogOutput", "AO1", "31")});
    ProjectInterface interface;
    // The 8 is the address that the last check of this test looks for.
    interface.signals["gain"] = ProjectSignal{"gain", "Integer", "1", 8, true, false};

    const ProjectSpec spec = build({top, sub}, &interface);

    EXPECT_EQ(spec.projectName, "demo");
    EXPECT_EQ(spec.projectUrl, "/home/u/demo");
    EXPECT_EQ(spec.topSheet, "top");
    // Finding a top sheet does not select it: the current sheet stays empty after a build.
    EXPECT_TRUE(spec.currentSheet.empty());
    EXPECT_EQ(spec.digitalPortCount, 40);
    EXPECT_EQ(spec.analogOutputCount, 32);
    EXPECT_EQ(spec.analogInputCount, 8);
    // The tables cover all ports, used or not, so that a port number can serve directly as index.
    ASSERT_EQ(spec.digitalPortStates.size(), 40u);
    ASSERT_EQ(spec.analogInputsUsed.size(), 8u);
    ASSERT_EQ(spec.analogOutputsUsed.size(), 32u);
    std::vector<int> digital(40, 0);
    // A digital port is 0 when unused, 1 for an output and 2 for an input; the cases of the next
    // test show the 2.
    digital[3] = 1;
    EXPECT_EQ(spec.digitalPortStates, digital);
    std::vector<bool> analogIn(8, false);
    // Input 7 here and output 31 below are the last valid indexes of their tables, so an upper
    // limit set one too low would show.
    analogIn[7] = true;
    EXPECT_EQ(spec.analogInputsUsed, analogIn);
    std::vector<bool> analogOut(32, false);
    analogOut[31] = true;
    EXPECT_EQ(spec.analogOutputsUsed, analogOut);

    ASSERT_EQ(spec.circuits.size(), 2u);
    EXPECT_EQ(spec.circuits.at("sub")->items.size(), 3u);
    ASSERT_EQ(spec.sheets.size(), 2u);
    const CircuitSheet& sheet = spec.sheets.at("sub");
    EXPECT_EQ(sheet.name, "sub");
    // A pin that faces right belongs to the left side of the sheet, and one that faces left to the
    // right side.
    EXPECT_EQ(sheet.leftPins, std::vector<std::string>{"in"});
    EXPECT_EQ(sheet.rightPins, std::vector<std::string>{"out"});
    // The pins are listed among the item names as well as on their side.
    EXPECT_EQ(sheet.itemNames, (std::set<std::string>{"AO1", "in", "out"}));
    EXPECT_EQ(spec.sheets.at("top").itemNames, (std::set<std::string>{"AI1", "DO1", "S1"}));
    EXPECT_TRUE(spec.sheets.at("top").leftPins.empty());
    EXPECT_EQ(spec.interface.signals.size(), 1u);
    EXPECT_EQ(spec.interface.signals.at("gain").address, 8);
}

// Each case puts a single item into a circuit and compares all three tables whole, so a mark in
// the wrong table or at the wrong index fails too. Fractions are cut toward zero: "2.9" marks port
// 2, "-0.5" port 0 and "31.99" analog output 31, while "-1" and "40" mark nothing.
TEST_F(ProjectSpecFactoryTest, PortTextsOutsideTheirRangeOrNotNumbersAreNotCounted) {
    struct Case {
        std::string type;
        std::string port;
        int digitalPort;      // expected marked digital port, -1 for none
        int digitalState;     // its state
        int analogInputPort;  // expected marked analog input, -1 for none
        int analogOutputPort; // expected marked analog output, -1 for none
    };
    // "nan" and "1e300" read as doubles but have no int value, and converting such a double to int
    // is undefined in C++. They are expected to leave the tables untouched.
    const std::vector<Case> cases = {
        {"DigitalInput", "40", -1, 0, -1, -1},    {"DigitalInput", "-1", -1, 0, -1, -1},
        {"DigitalInput", "abc", -1, 0, -1, -1},   {"DigitalInput", "2.9", 2, 2, -1, -1},
        {"DigitalInput", "-0.5", 0, 2, -1, -1},   {"DigitalInput", "nan", -1, 0, -1, -1},
        {"DigitalInput", "1e300", -1, 0, -1, -1}, {"DigitalOutput", "39", 39, 1, -1, -1},
        {"AnalogInput", "8", -1, 0, -1, -1},      {"AnalogInput", "0", -1, 0, 0, -1},
        {"AnalogOutput", "32", -1, 0, -1, -1},    {"AnalogOutput", "31.99", -1, 0, -1, 31},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.type + " Port " + test.port);
        const ProjectSpec spec = build({circuit("main", {port(test.type, "P1", test.port)})});
        std::vector<int> digital(40, 0);
        // A -1 must not reach the index. The expected table then stays all zero, which demands
        // that nothing was marked.
        if (test.digitalPort >= 0) {
            digital[test.digitalPort] = test.digitalState;
        }
        EXPECT_EQ(spec.digitalPortStates, digital);
        std::vector<bool> analogIn(8, false);
        if (test.analogInputPort >= 0) {
            analogIn[test.analogInputPort] = true;
        }
        EXPECT_EQ(spec.analogInputsUsed, analogIn);
        std::vector<bool> analogOut(32, false);
        if (test.analogOutputPort >= 0) {
            analogOut[test.analogOutputPort] = true;
        }
        EXPECT_EQ(spec.analogOutputsUsed, analogOut);
    }
    // Without a "Port" attribute at all the item is not counted either.
    DesignItem bare = item("DigitalOutput", "D1");
    // Erasing a missing key does nothing, so the test holds whether or not the catalogue gives
    // this type a "Port" to begin with.
    bare.attributes.erase("Port");
    EXPECT_EQ(build({circuit("main", {bare})}).digitalPortStates, std::vector<int>(40, 0));
}

// The comparison with 1+0i is exact: 0.9999 already counts as the other side, together with up,
// down and left. The y values rise from 0 to 40 to fix the order expected within each side.
TEST_F(ProjectSpecFactoryTest, OnlyAPinFacingExactlyRightIsOnTheLeftSide) {
    const ProjectSpec spec =
        build({circuit("sub", {item("HierarchicalPin", "a", DOWN, 0, 0), item("HierarchicalPin", "b", UP, 0, 10),
                               item("HierarchicalPin", "c", LEFT, 0, 20), item("HierarchicalPin", "d", RIGHT, 0, 30),
                               item("HierarchicalPin", "e", {0.9999, 0.0}, 0, 40)})});
    EXPECT_EQ(spec.sheets.at("sub").leftPins, std::vector<std::string>{"d"});
    EXPECT_EQ(spec.sheets.at("sub").rightPins, (std::vector<std::string>{"a", "b", "c", "e"}));
}

// No sheet here shows a circuit, so pins and names alone decide.
TEST_F(ProjectSpecFactoryTest, TopSheetIsTheFirstCircuitByNameWithoutAPin) {
    // Sorts before all other names used in this test, so it would be taken if its pin did not rule
    // it out.
    const Circuit withPin = circuit("a_sub", {item("HierarchicalPin", "p")});
    // No circuit, or every circuit with a pin: no top sheet.
    EXPECT_TRUE(build({}).topSheet.empty());
    EXPECT_TRUE(build({}).sheets.empty());
    // Even without circuits the port tables have their full size and can be indexed.
    EXPECT_EQ(build({}).digitalPortStates, std::vector<int>(40, 0));
    EXPECT_TRUE(build({withPin}).topSheet.empty());
    // An empty circuit holds no pin and can be the top.
    EXPECT_EQ(build({withPin, circuit("empty", {})}).topSheet, "empty");
    // Of two candidates the first by name wins, whatever order they were read in.
    const Circuit zeta = circuit("zeta", {item("Resistor", "R1")});
    const Circuit beta = circuit("beta", {item("Resistor", "R1")});
    EXPECT_EQ(build({zeta, withPin, beta}).topSheet, "beta");
    EXPECT_EQ(build({beta, withPin, zeta}).topSheet, "beta");
}

// The order is by y, then x, then name.
TEST_F(ProjectSpecFactoryTest, PinsAreOrderedByPositionThenNameWhateverTheReadingOrder) {
    // More pins than a small sort keeps in order, at positions unrelated to their names.
    std::vector<DesignItem> pins;
    std::vector<std::string> expectedLeft;
    for (int i = 0; i < 24; ++i) {
        // As 7 and 24 share no factor, this gives each number from 0 to 23 once: p0, p7, p14, p21,
        // p4 and so on. The names are thus unique, and neither their alphabetical nor their
        // numeric order matches the heights.
        const std::string name = "p" + std::to_string((i * 7) % 24);
        pins.push_back(item("HierarchicalPin", name, RIGHT, 0, 10.0 * i));
        expectedLeft.push_back(name);
    }
    // Same height: left to right, then by name.
    pins.push_back(item("HierarchicalPin", "zz", LEFT, 5, 0));
    pins.push_back(item("HierarchicalPin", "yy", LEFT, -5, 0));
    pins.push_back(item("HierarchicalPin", "xb", LEFT, 0, 0));
    pins.push_back(item("HierarchicalPin", "xa", LEFT, 0, 0));
    pins.push_back(item("HierarchicalPin", "top", LEFT, 100, -50));

    const ProjectSpec spec = build({circuit("sub", pins)});
    EXPECT_EQ(spec.sheets.at("sub").leftPins, expectedLeft);
    // "top" comes first for its y of -50 despite its x of 100. The other four share y 0 and follow
    // by x: -5, then 0 twice, where xa precedes xb by name, then 5.
    EXPECT_EQ(spec.sheets.at("sub").rightPins, (std::vector<std::string>{"top", "yy", "xa", "xb", "zz"}));

    // The same circuit with its items inserted in reverse gives the same sheet.
    std::vector<DesignItem> reversed(pins.rbegin(), pins.rend());
    EXPECT_EQ(build({circuit("sub", reversed)}).sheets.at("sub").leftPins, expectedLeft);
    EXPECT_EQ(build({circuit("sub", reversed)}).sheets.at("sub").rightPins, spec.sheets.at("sub").rightPins);
}

// A NaN compares false with every number, so a plain comparison of positions would break the
// strict ordering that the standard sorts require. Expected are c at y 1, whose x alone is NaN,
// then a at y 5, and last b, whose y is NaN.
TEST_F(ProjectSpecFactoryTest, APinWithoutAUsablePositionDoesNotUpsetTheOrder) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const ProjectSpec spec =
        build({circuit("sub", {item("HierarchicalPin", "b", RIGHT, 0, nan), item("HierarchicalPin", "a", RIGHT, 0, 5),
                               item("HierarchicalPin", "c", RIGHT, nan, 1)})});
    EXPECT_EQ(spec.sheets.at("sub").leftPins, (std::vector<std::string>{"c", "a", "b"}));
}

// Both items claim port 5, and the second build swaps which of them comes last by name. The state
// follows the name, not the type: 2 for the input b_in, then 1 for the output b_out.
TEST_F(ProjectSpecFactoryTest, ADigitalPortUsedTwiceIsDecidedByTheLastItemByName) {
    // Items are visited by name, so "b_in" decides over "a_out" every time.
    const ProjectSpec spec =
        build({circuit("main", {port("DigitalInput", "b_in", "5"), port("DigitalOutput", "a_out", "5")})});
    EXPECT_EQ(spec.digitalPortStates[5], 2);
    const ProjectSpec swapped =
        build({circuit("main", {port("DigitalInput", "a_in", "5"), port("DigitalOutput", "b_out", "5")})});
    EXPECT_EQ(swapped.digitalPortStates[5], 1);
    // Ports are counted over every circuit, placed or not.
    const ProjectSpec twoCircuits = build(
        {circuit("main", {port("DigitalOutput", "D1", "1")}), circuit("unused", {port("DigitalInput", "D2", "2")})});
    EXPECT_EQ(twoCircuits.digitalPortStates[1], 1);
    EXPECT_EQ(twoCircuits.digitalPortStates[2], 2);
}

// circuit() cannot take this item, as it reads "Name" with at(), so the test enters it under the
// empty key itself.
TEST_F(ProjectSpecFactoryTest, AnItemWithoutANameCountsWithTheEmptyName) {
    DesignItem unnamed = port("DigitalOutput", "", "4");
    unnamed.attributes.erase("Name");
    Circuit main = circuit("main", {});
    main.items[""] = unnamed;
    const ProjectSpec spec = build({main});
    EXPECT_EQ(spec.sheets.at("main").itemNames, std::set<std::string>{""});
    EXPECT_EQ(spec.digitalPortStates[4], 1);
}

// The circuit a Build makes: never one a sheet of another circuit shows, nor one holding a pin; of the others the
// first marked `is_main`, else the first by name.
TEST_F(ProjectSpecFactoryTest, TheTopSheetIsNeitherShownByASheetNorHoldsAPinAndIsTheMarkedOne) {
    struct Case {
        std::string what;
        std::vector<Drawn> circuits;
        // Expected name, or empty if no circuit can be the top.
        std::string top;
    };
    std::vector<Drawn> numbered; // c01..c20 beside a marked main
    for (int i = 1; i <= 20; ++i) {
        // The padding to two digits makes the order by name the numeric one. All of them sort
        // before "main", so nothing but the mark can bring main to the top.
        numbered.push_back({(i < 10 ? "c0" : "c") + std::to_string(i)});
    }
    numbered.push_back({"main", true});
    // Each circuit reads as name, marked, pin, shows. Pins and sheets rule circuits out first, and
    // the mark chooses among those left: a marked main that wrapper shows gives way to wrapper. A
    // sheet showing its own circuit does not count against it, whereas two circuits that show each
    // other are both ruled out and leave no top.
    const std::vector<Case> cases{
        {"a pinless sub-circuit named before main and shown by its sheet",
         {{"filter"}, {"main", false, false, {"filter"}}},
         "main"},
        {"shown through another sheet",
         {{"a_leaf"}, {"b_mid", false, false, {"a_leaf"}}, {"main", false, false, {"b_mid"}}},
         "main"},
        {"the marked main among c01..c20", numbered, "main"},
        {"several marked: the first by name", {{"alpha"}, {"main", true}, {"beta", true}}, "beta"},
        {"none marked: the first by name", {{"zeta"}, {"beta"}, {"main"}}, "beta"},
        {"the only candidate", {{"main"}}, "main"},
        {"marked but shown by a sheet", {{"main", true}, {"wrapper", false, false, {"main"}}}, "wrapper"},
        {"marked but holding a pin", {{"alpha"}, {"main", true, true}}, "alpha"},
        {"a disabled sheet shows nothing", {{"filter"}, {"main", false, false, {""}}}, "filter"},
        {"a sheet showing its own circuit", {{"main", false, false, {"main"}}, {"zeta"}}, "main"},
        {"a sheet showing a circuit the project lacks", {{"main", false, false, {"missing"}}}, "main"},
        {"each shows the other", {{"a", false, false, {"b"}}, {"b", false, false, {"a"}}}, ""},
        {"every other circuit holds a pin", {{"a", false, true}, {"main", true, false, {"main"}}}, "main"},
        {"all shown or pinned", {{"a", false, true}, {"b", false, false, {"c"}}, {"c", false, false, {"b"}}}, ""},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.what);
        const std::vector<Circuit> circuits = draw(test.circuits);
        EXPECT_EQ(build(circuits).topSheet, test.top);
        // Whatever order the circuits are read in.
        EXPECT_EQ(build(std::vector<Circuit>(circuits.rbegin(), circuits.rend())).topSheet, test.top);
    }
}

// A circuit whose sheets show nothing gets no entry in shownCircuits: filter holds just the
// disabled sheet and gain none, so main is the one key expected.
TEST_F(ProjectSpecFactoryTest, TheSpecTellsWhatEachCircuitsSheetsShowAndWhyNothingIsBuilt) {
    DesignItem first = item("HierarchicalSheet", "S1");
    first.attributes["HierarchicalSheet"] = "filter";
    DesignItem second = item("HierarchicalSheet", "S2");
    second.attributes["HierarchicalSheet"] = "gain";
    // A sheet as it comes from the factory names no circuit, which is what makes it disabled.
    const DesignItem disabled = item("HierarchicalSheet", "S3");
    const ProjectSpec spec = build({circuit("main", {first, second, disabled}), circuit("filter", {disabled}),
                                    circuit("gain", {item("HierarchicalPin", "in")})});
    EXPECT_EQ(spec.shownCircuits,
              (std::map<std::string, std::set<std::string>>{{"main", std::set<std::string>{"filter", "gain"}}}));
    EXPECT_EQ(spec.topSheet, "main");

    // The reason is worked out from the finished spec alone. It tells a project without circuits
    // from one whose circuits are all ruled out.
    EXPECT_EQ(ProjectSpecFactory::whyNoTopSheet(build({})), "the project has no circuit.");
    EXPECT_EQ(ProjectSpecFactory::whyNoTopSheet(build({circuit("gain", {item("HierarchicalPin", "in")})})),
              "each circuit of the project holds a hierarchical pin or is shown by a hierarchical sheet of another "
              "circuit.");
}

// The circuits the user may choose among are those the top is taken from; where the files leave the choice open
// (several marked, or none among several), the spec says how the top was taken, naming it and the others.
TEST_F(ProjectSpecFactoryTest, TheSpecOffersTheCandidatesAndTellsHowAnOpenChoiceWasMade) {
    // Candidates are expected in order of name. The note is empty when there is nothing to
    // explain: one marked candidate, a single candidate, or none.
    struct Case {
        std::string what;
        std::vector<Drawn> circuits;
        std::vector<std::string> candidates;
        std::string note;
    };
    // Counts down from c08 to c01, so the sorted list expected below cannot come from the reading
    // order. Skipping the first two later leaves c06 to c01.
    std::vector<Drawn> many;
    for (int i = 8; i >= 1; --i) {
        many.push_back({"c0" + std::to_string(i)});
    }
    // Six candidates are all named in the note, while of eight the first five are named and the
    // rest counted: 5 and "3 others". A marked circuit that holds a pin is no candidate, so its
    // mark does not count and the note says that none is marked.
    const std::vector<Case> cases{
        {"one marked among several", {{"zeta"}, {"main", true}, {"alpha"}}, {"alpha", "main", "zeta"}, ""},
        {"several marked",
         {{"main", true}, {"alpha"}, {"beta", true}},
         {"alpha", "beta", "main"},
         "Several circuits are marked as the main circuit (beta and main): a Build makes beta, the first of them by "
         "name."},
        {"none marked",
         {{"zeta"}, {"main"}, {"beta"}},
         {"beta", "main", "zeta"},
         "No circuit is marked as the main circuit: a Build makes beta, the first by name of beta, main and zeta."},
        {"the only candidate, unmarked, beside its sub-circuit",
         {{"filter"}, {"main", false, false, {"filter"}}},
         {"main"},
         ""},
        {"the marked one holds a pin",
         {{"main", true, true}, {"beta"}, {"alpha"}},
         {"alpha", "beta"},
         "No circuit is marked as the main circuit: a Build makes alpha, the first by name of alpha and beta."},
        {"each shows the other", {{"a", false, false, {"b"}}, {"b", false, false, {"a"}}}, {}, ""},
        {"eight unmarked",
         many,
         {"c01", "c02", "c03", "c04", "c05", "c06", "c07", "c08"},
         "No circuit is marked as the main circuit: a Build makes c01, the first by name of c01, c02, c03, c04, c05 "
         "and 3 others."},
        {"six unmarked",
         std::vector<Drawn>(many.begin() + 2, many.end()),
         {"c01", "c02", "c03", "c04", "c05", "c06"},
         "No circuit is marked as the main circuit: a Build makes c01, the first by name of c01, c02, c03, c04, c05 "
         "and c06."},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.what);
        const std::vector<Circuit> circuits = draw(test.circuits);
        // The braced list holds both specs until the loop ends, so the reference stays valid.
        for (const ProjectSpec& spec :
             {build(circuits), build(std::vector<Circuit>(circuits.rbegin(), circuits.rend()))}) {
            EXPECT_EQ(spec.topCandidates, test.candidates);
            EXPECT_EQ(ProjectSpecFactory::howTopSheetWasTaken(spec), test.note);
        }
    }
}
