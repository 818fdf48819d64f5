/*
 * Checks how a circuit with nested sheets is flattened into one netlist: which pads join, what the
 * nets are called and how names from sub-sheets are prefixed. Most tests draw circuits with the
 * fixture, pass them through flatten() and compare sorted pad ids, so that the order of joining
 * does not matter. The merge step is then run on random nets beside a slow, literal version of its
 * rule, and there the order does count. The last test calls the naming function directly on nets
 * built by hand.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "compile/CircuitFixture.h"
#include "compile/netlist/NetlistFlattener.h"
#include "support/LogCapture.h"

namespace {

using namespace circuit_fixture;
using ostrel_algo::IntermediateNet;
using ostrel_algo::IntermediateNetlist;
using ostrel_algo::NetlistPad;

struct Project {
    std::map<std::string, Circuit> circuits;
    ProjectSpec spec;
};

// The map of solved sub-circuits is new on each call, so a test never sees netlists left by an
// earlier one. Tests that look into that map call the flattener themselves.
IntermediateNetlist flatten(Circuit& top, const std::map<std::string, Circuit>& circuits = {}) {
    ostrel_test::LogCapture quiet(ostrel::PEEK);
    std::map<std::string, IntermediateNetlist> solved;
    return ostrel_algo::_getHierarchicalNetlist(top, circuits, ProjectSpec(), solved, refreshSpec);
}

// A hierarchical sheet item with one pin per name, at the given item-local points.
DesignItem sheet(const std::string& name, const std::string& shows, double x, double y,
                 const std::vector<std::pair<std::string, Position<double>>>& pins) {
    DesignItem made = item("HierarchicalSheet", name, x, y);
    made.attributes["HierarchicalSheet"] = shows;
    // The catalogue's pads make way for the given pins. They survive flattening because
    // refreshSpec touches wires alone; the real spec update would derive the pins from the
    // project's sheets.
    made.spec.pads.clear();
    for (const auto& [pin, at] : pins) {
        made.spec.pads.push_back({at.x, at.y, PIN_CONNECTION, pin});
    }
    return made;
}

DesignItem label(const std::string& name, const std::string& net, double x, double y) {
    DesignItem made = item("Label", name, x, y);
    made.attributes["Net"] = net;
    return made;
}

// The ground symbol's pin lies 5 above its position.
DesignItem groundAt(const std::string& name, double x, double y) {
    // The shift cancels the symbol's own offset, so (x, y) here is where the pin lands, not where
    // the symbol is placed.
    return item("Ground", name, x, y + 5);
}

const IntermediateNet& netOf(const IntermediateNetlist& netlist, const std::string& name) {
    const auto found = netlist.nets.find(name);
    if (found == netlist.nets.end()) {
        // A missing net fails the test without ending it. The static empty net gives the returned
        // reference something to refer to after the function returns, and the caller's further
        // checks then compare against empty lists.
        ADD_FAILURE() << "no net " << name;
        static const IntermediateNet none;
        return none;
    }
    return found->second;
}

std::vector<std::string> ids(const std::vector<NetlistPad>& pads) {
    std::vector<std::string> out;
    for (const NetlistPad& pad : pads) {
        out.push_back(pad.getNetlistId());
    }
    // Pads are listed in the order in which nets were joined; sorting lets a test state which pads
    // belong together without relying on that order.
    std::sort(out.begin(), out.end());
    return out;
}

std::vector<std::string> netNames(const IntermediateNetlist& netlist) {
    std::vector<std::string> names;
    for (const auto& [name, net] : netlist.nets) {
        names.push_back(name);
    }
    std::sort(names.begin(), names.end());
    return names;
}

std::vector<std::string> itemNames(const IntermediateNetlist& netlist) {
    std::vector<std::string> names;
    for (const CircuitItem& made : netlist.items) {
        names.push_back(made.attributes.at("Name"));
    }
    std::sort(names.begin(), names.end());
    return names;
}

using Names = std::vector<std::string>;

TEST(NetlistFlattenerTest, ItemSpecUpdateUsesTheFactoryRules) {
    DesignItem w = item("Wire", "W1", 0, 0);
    w.attributes["length"] = "6";
    ostrel_algo::updateItemSpec(w, ProjectSpec());
    ASSERT_EQ(w.spec.pads.size(), 2u);
    // The pins lie half the length to either side of the item's centre: 6 gives -3 and 3.
    EXPECT_EQ(w.spec.pads[0].x, -3.0);
    EXPECT_EQ(w.spec.pads[1].x, 3.0);

    ProjectSpec project;
    project.sheets["sub"] = CircuitSheet{"sub", {"A"}, {"B", "C"}, {}};
    DesignItem shown = item("HierarchicalSheet", "S1", 0, 0);
    shown.attributes["HierarchicalSheet"] = "sub";
    ostrel_algo::updateItemSpec(shown, project);
    // One name in the first list and two in the second make three pins, and the first list leads.
    ASSERT_EQ(shown.spec.pads.size(), 3u);
    EXPECT_EQ(shown.spec.pads[0].name, "A");
}

TEST(NetlistFlattenerTest, PadIdentityIsOwnerDotNumber) {
    EXPECT_EQ((NetlistPad{"S1.R3", "", 1, 0, 0, 0, false}).getNetlistId(), "S1.R3.1");
}

TEST(NetlistFlattenerTest, EmptyCircuitAndLonePins) {
    Circuit empty;
    const IntermediateNetlist nothing = flatten(empty);
    EXPECT_TRUE(nothing.nets.empty());
    EXPECT_TRUE(nothing.items.empty());

    Circuit circuit;
    add(circuit, item("Resistor", "R1", 10, 0));
    const IntermediateNetlist netlist = flatten(circuit);
    // Pins that meet nothing still get a net of their own, named after the pad, so a later check
    // can find and report them.
    EXPECT_EQ(netNames(netlist), (Names{"_$$UNNAMED_R1.0", "_$$UNNAMED_R1.1"}));
    ASSERT_EQ(netlist.items.size(), 1u);
    EXPECT_EQ(netlist.items[0].spec.typeName, "Resistor");
}

TEST(NetlistFlattenerTest, PadsAreTurnedAndMovedAndJoinOnlyAtExactPositions) {
    Circuit circuit;
    add(circuit, item("Resistor", "R1", 5, 15, {0.0, 1.0}));  // pins at (5,5) and (5,25)
    add(circuit, item("Resistor", "R2", 5, 35, {0.0, -1.0})); // pins at (5,45) and (5,25)
    add(circuit, item("Resistor", "R3", 0, 0, {-1.0, 0.0}));  // pins at (10,0) and (-10,0)
    add(circuit, wire("W1", 10, 0, 10, 5));
    // Pin 0 lands at (10, 5 + 1e-9) and the wire ends at (10,5). Positions are compared exactly,
    // with no tolerance, so the two stay apart.
    add(circuit, item("Resistor", "R6", 20, 5 + 1e-9)); // pin 0 misses the wire's end by a hair
    add(circuit, item("Resistor", "R4", 15, 45));       // pins at (5,45) and (25,45)
    const IntermediateNetlist netlist = flatten(circuit);

    const IntermediateNet* middle = nullptr;
    for (const auto& [name, net] : netlist.nets) {
        // An unnamed net is called after its first component pad, so this one is looked up by its
        // pads, which does not depend on whether R1 or R2 came first.
        if (ids(net.componentPads) == Names{"R1.1", "R2.1"}) {
            middle = &net;
        }
    }
    ASSERT_NE(middle, nullptr);
    for (const NetlistPad& pad : middle->componentPads) {
        EXPECT_EQ(pad.x, 5.0);
        EXPECT_EQ(pad.y, 25.0);
        EXPECT_EQ(pad.pinType, PIN_ANALOG);
        EXPECT_FALSE(pad.fromSubSheet);
    }
    // R2 turned by -i and R4 meet at (5,45).
    bool found = false;
    for (const auto& [name, net] : netlist.nets) {
        found = found || ids(net.componentPads) == Names{"R2.0", "R4.0"};
    }
    EXPECT_TRUE(found);
    // The wire joins R3's pin 0 but not R6's pin 0.
    const auto withWire = std::find_if(netlist.nets.begin(), netlist.nets.end(),
                                       [](const auto& entry) { return !entry.second.wirePads.empty(); });
    ASSERT_NE(withWire, netlist.nets.end());
    EXPECT_EQ(ids(withWire->second.componentPads), (Names{"R3.0"}));
    // The wire's pads do not name the net while a component pad is there to do it.
    EXPECT_EQ(withWire->first, "_$$UNNAMED_R3.0");
    EXPECT_EQ(ids(withWire->second.wirePads), (Names{"W1.0", "W1.1"}));
    EXPECT_EQ(netlist.nets.count("_$$UNNAMED_R1.0"), 1u);
    EXPECT_EQ(netlist.nets.count("_$$UNNAMED_R6.0"), 1u);
}

TEST(NetlistFlattenerTest, PinsAtPositionsThatAreNotNumbersJoinNothing) {
    Circuit circuit;
    DesignItem a = item("Resistor", "R1", 10, 0);
    // Both resistors have the same y and an x that is not a number. Such a value is unequal even
    // to itself, so the four pins must end up in four nets; a lookup that took two of them as the
    // same key would join them.
    a.x = std::nan("");
    add(circuit, a);
    DesignItem b = item("Resistor", "R2", 10, 0);
    b.x = std::nan("");
    add(circuit, b);
    EXPECT_EQ(flatten(circuit).nets.size(), 4u);
}

TEST(NetlistFlattenerTest, LabelsJoinByNameWithinOneSheetInstance) {
    Circuit sub;
    add(sub, label("L1", "VCC", 0, 0));
    add(sub, label("L2", "VCC", 100, 100));
    add(sub, item("Resistor", "R1", 10, 0)); // pin 0 on L1
    std::map<std::string, Circuit> circuits{{"sub", sub}};

    // Both levels now hold an L1, an L2 and an R1 at the same points. The prefix and the origin of
    // the pads have to keep them apart.
    Circuit top = sub; // the same drawing at the top
    add(top, sheet("S1", "sub", 500, 500, {}));
    // Names are compared after prefixing, so a top label that spells out "S1.VCC" joins the net
    // which the label VCC makes inside S1.
    add(top, label("L3", "S1.VCC", 300, 300));
    add(top, item("Resistor", "R9", 310, 300)); // pin 0 on L3
    const IntermediateNetlist netlist = flatten(top, circuits);

    // L1 and L2 lie far apart and join by name. Nothing from S1 appears here, although its labels
    // have the same text in the drawing.
    EXPECT_EQ(ids(netOf(netlist, "VCC").labelPads), (Names{"L1.0", "L2.0"}));
    EXPECT_EQ(ids(netOf(netlist, "VCC").componentPads), (Names{"R1.0"}));
    const IntermediateNet& inSheet = netOf(netlist, "S1.VCC");
    EXPECT_EQ(ids(inSheet.labelPads), (Names{"L3.0", "S1.L1.0", "S1.L2.0"}));
    EXPECT_EQ(ids(inSheet.componentPads), (Names{"R9.0", "S1.R1.0"}));
    // Labels and the sheet itself shape the nets but are not among the flattened items.
    EXPECT_EQ(itemNames(netlist), (Names{"R1", "R9", "S1.R1"}));
}

TEST(NetlistFlattenerTest, SheetPinsMeetTheirHierarchicalPinsByName) {
    Circuit sub;
    add(sub, item("HierarchicalPin", "IN1", 0, 0));
    add(sub, item("Resistor", "R1", 10, 0)); // pin 0 on IN1
    add(sub, groundAt("G1", 20, 0));         // pin 1 grounded
    std::map<std::string, Circuit> circuits{{"sub", sub}};

    Circuit top;
    // The pin's local point (-32,0) is also its place in the top drawing, as the sheet sits at the
    // origin; R9's pin 1 lands there at -42 + 10.
    add(top, sheet("S1", "sub", 0, 0, {{"IN1", {-32, 0}}}));
    add(top, item("Resistor", "R9", -42, 0)); // pin 1 on the sheet's pin
    add(top, item("Resistor", "R5", 10, 0));  // pin 0 at (0,0), where the sub-sheet's IN1 sits: no connection
    const IntermediateNetlist netlist = flatten(top, circuits);

    // The net takes its name from the hierarchical pad: owner S1.IN1, then pad number 0.
    const IntermediateNet& in = netOf(netlist, "S1.IN1.0");
    EXPECT_EQ(ids(in.hierarchicalPads), (Names{"S1.IN1.0"}));
    EXPECT_EQ(ids(in.componentPads), (Names{"R9.1", "S1.0", "S1.R1.0"}));
    for (const NetlistPad& pad : in.componentPads) {
        if (pad.owner == "S1") {
            // The sheet's pin carries the prefixed name of the hierarchical pin inside. This
            // shared name joins the two levels, since their coordinates belong to different
            // drawings.
            EXPECT_EQ(pad.net, "S1.IN1");
            EXPECT_EQ(pad.pinType, PIN_CONNECTION);
            EXPECT_FALSE(pad.fromSubSheet);
        } else if (pad.owner == "S1.R1") {
            EXPECT_TRUE(pad.fromSubSheet);
            EXPECT_EQ(pad.net, "");
        }
    }
    // The net grounded inside the sheet arrives as plain GND, without the S1 prefix that other
    // names receive.
    EXPECT_EQ(ids(netOf(netlist, "GND").componentPads), (Names{"S1.R1.1"}));
    EXPECT_EQ(ids(netOf(netlist, "_$$UNNAMED_R5.0").componentPads), (Names{"R5.0"}));
}

TEST(NetlistFlattenerTest, GroundsFormOneNetAcrossLevels) {
    Circuit sub;
    add(sub, groundAt("G1", 0, 0));
    add(sub, item("Resistor", "R1", 10, 0));
    Circuit sub2; // no ground symbol: its GND label arrives as S2.GND, apart from ground
    add(sub2, label("L1", "GND", 50, 50));
    add(sub2, item("Resistor", "R2", 60, 50));
    std::map<std::string, Circuit> circuits{{"sub", sub}, {"sub2", sub2}};

    Circuit top;
    add(top, groundAt("G1", 0, 0));
    add(top, groundAt("G2", 500, 0));
    add(top, item("Resistor", "R1", 510, 0));
    add(top, item("HierarchicalPin", "P", 500, 0)); // a hierarchical pad on the ground net
    add(top, label("L1", "GND", 200, 200));         // joins ground by name
    add(top, sheet("S1", "sub", 1000, 1000, {}));
    add(top, sheet("S2", "sub2", 2000, 1000, {}));
    const IntermediateNetlist netlist = flatten(top, circuits);

    const IntermediateNet& ground = netOf(netlist, "GND");
    // The three symbols share no point: G1 and G2 are 500 apart and S1.G1 belongs to another
    // drawing. They meet because ground has one name across levels.
    EXPECT_EQ(ids(ground.groundPads), (Names{"G1.0", "G2.0", "S1.G1.0"}));
    EXPECT_EQ(ids(ground.componentPads), (Names{"R1.0", "S1.R1.0"}));
    EXPECT_EQ(ids(ground.labelPads), (Names{"L1.0"}));
    // The hierarchical pad joins at (500,0) but does not rename the net: ground comes first in
    // naming.
    EXPECT_EQ(ids(ground.hierarchicalPads), (Names{"P.0"}));
    // A label gets the sheet's prefix even when its text is GND, so S2's net stays out of ground.
    EXPECT_EQ(ids(netOf(netlist, "S2.GND").componentPads), (Names{"S2.R2.0"}));
}

TEST(NetlistFlattenerTest, HierarchicalPinAndLabelOfOneName) {
    Circuit top;
    add(top, item("HierarchicalPin", "IN1", 0, 0));
    add(top, label("L1", "IN1", 100, 0));
    add(top, item("Resistor", "R1", 110, 0));
    const IntermediateNetlist netlist = flatten(top);
    // The pin and the label are 100 apart and join by the name IN1. R1 sits on the label, and the
    // net is still named after the hierarchical pad, hence the ".0".
    EXPECT_EQ(ids(netOf(netlist, "IN1.0").componentPads), (Names{"R1.0"}));
    EXPECT_EQ(ids(netOf(netlist, "IN1.0").labelPads), (Names{"L1.0"}));
}

TEST(NetlistFlattenerTest, LaterNetOfTheSameNameReplacesTheEarlier) {
    Circuit top;
    add(top, item("HierarchicalPin", "IN1", 0, 0)); // its net is named IN1.0
    add(top, label("L1", "IN1.0", 100, 0));         // so is this one's
    std::string later;
    // Leaves the key visited last, so the expectation follows the map's own order instead of
    // assuming one.
    for (const auto& [key, made] : top.items) {
        later = key;
    }
    const IntermediateNetlist netlist = flatten(top);
    // The pads carry different names, IN1 and IN1.0, so the nets are not merged. They collide only
    // when named: the pin's net becomes owner plus pad number, which is the label's text.
    ASSERT_EQ(netlist.nets.size(), 1u);
    const IntermediateNet& kept = netOf(netlist, "IN1.0");
    EXPECT_EQ(later == "L1" ? kept.labelPads.size() : kept.hierarchicalPads.size(), 1u);
}

TEST(NetlistFlattenerTest, SubCircuitIsFlattenedOnceAndCopiesArePrefixedApart) {
    Circuit sub;
    add(sub, item("Resistor", "R1", 10, 0));
    add(sub, label("L1", "X", 0, 0));
    std::map<std::string, Circuit> circuits{{"sub", sub}};
    Circuit top;
    add(top, sheet("S1", "sub", 0, 0, {}));
    add(top, sheet("S2", "sub", 0, 0, {}));
    add(top, sheet("S3", "", 0, 0, {})); // placed, its circuit not chosen yet

    // R1 exists only in the sub-circuit, so counting its refreshes counts how often that circuit
    // is worked through. No wires are drawn here, so the callback need not compute any pins.
    int subRefreshes = 0;
    std::map<std::string, IntermediateNetlist> solved;
    ostrel_test::LogCapture quiet(ostrel::PEEK);
    const IntermediateNetlist netlist = ostrel_algo::_getHierarchicalNetlist(
        top, circuits, ProjectSpec(), solved,
        [&](DesignItem& made, const ProjectSpec&) { subRefreshes += made.attributes.at("Name") == "R1" ? 1 : 0; });
    // Two sheets show the circuit, yet R1 is refreshed once: the second sheet takes the netlist
    // kept in the solved map.
    EXPECT_EQ(subRefreshes, 1);
    EXPECT_EQ(solved.size(), 2u); // sub and the unchosen one
    EXPECT_TRUE(solved.at("").nets.empty());
    EXPECT_EQ(itemNames(netlist), (Names{"S1.R1", "S2.R1"}));
    EXPECT_EQ(ids(netOf(netlist, "S1.X").componentPads), (Names{"S1.R1.0"}));
    EXPECT_EQ(ids(netOf(netlist, "S2.X").componentPads), (Names{"S2.R1.0"}));
    // Each copy gives the net X and a loose pin 1, so two copies make four. Their pads have equal
    // coordinates but come from sub-sheets, where position joins nothing.
    EXPECT_EQ(netlist.nets.size(), 4u);
}

// A sheet whose circuit the project does not hold (a pulled sheet whose circuit file did not come with it) would
// leave that circuit out of the image without a word: the sheet is named, and so is the circuit it shows.
TEST(NetlistFlattenerTest, SheetShowingACircuitTheProjectLacksIsRefused) {
    Circuit sub;
    add(sub, sheet("S2", "filter", 0, 0, {}));
    std::map<std::string, Circuit> circuits{{"sub", sub}};
    // With "filter" the top sheet S1 itself is at fault; with "sub" the fault lies one level down,
    // in S2. The message names the sheet that shows the absent circuit, without the path leading
    // to it.
    for (const auto& [shows, sheetName] :
         std::vector<std::pair<std::string, std::string>>{{"filter", "S1"}, {"sub", "S2"}}) {
        Circuit top;
        add(top, sheet("S1", shows, 0, 0, {}));
        try {
            flatten(top, circuits);
            ADD_FAILURE() << "no error for " << shows;
        } catch (const ostrel_algo::CircuitFault& error) {
            EXPECT_EQ(std::string(error.what()), "The hierarchical sheet " + sheetName +
                                                     " shows the circuit \"filter\", which the project does not hold.");
        }
    }
}

TEST(NetlistFlattenerTest, SheetShowingItselfIsRefused) {
    Circuit a;
    // The path's last part names the circuit, so a sheet inside it that shows "a" is recognised
    // while the circuit itself is being flattened at the top.
    a.path = ResourcePath({"projects", "p", "circuit", "a"}, "/root", "yml");
    add(a, sheet("S1", "a", 0, 0, {}));
    Circuit b;
    add(b, sheet("S2", "c", 0, 0, {}));
    Circuit c;
    add(c, sheet("S3", "b", 0, 0, {}));
    Circuit top; // no path: the cycle is found one level down
    add(top, sheet("S0", "top", 0, 0, {}));
    std::map<std::string, Circuit> circuits{{"a", a}, {"b", b}, {"c", c}, {"top", top}};

    Circuit direct = a;
    EXPECT_THROW(flatten(direct, circuits), std::runtime_error);
    // The starting circuit is not part of the cycle: it leads to b, which shows c, which shows b
    // again. Without the refusal the descent would not end.
    Circuit indirect;
    add(indirect, sheet("S9", "b", 0, 0, {}));
    EXPECT_THROW(flatten(indirect, circuits), std::runtime_error);
    Circuit unnamed = top;
    try {
        flatten(unnamed, circuits);
        ADD_FAILURE() << "no error";
    } catch (const std::runtime_error& error) {
        // The message must name a sheet on the cycle, so that the user can find it.
        EXPECT_NE(std::string(error.what()).find("S0"), std::string::npos) << error.what();
    }
}

TEST(NetlistFlattenerTest, DumpsNetsAtDebugLevel) {
    Circuit circuit;
    circuit.path = ResourcePath({"projects", "p", "circuit", "main"}, "/root", "yml");
    add(circuit, label("L1", "VCC", 1.5, 2));
    ostrel_test::LogCapture log(ostrel::DEBUG);
    std::map<std::string, IntermediateNetlist> solved;
    ostrel_algo::_getHierarchicalNetlist(circuit, {}, ProjectSpec(), solved, refreshSpec);
    // The circuit's name in the dump is the last part of its path.
    EXPECT_TRUE(log.contains("Circuit: main"));
    EXPECT_TRUE(log.contains("Netlist" + std::string(67, '-')));
    EXPECT_TRUE(log.contains("Label pin: L1 VCC 0 1.5 2"));
    EXPECT_TRUE(log.contains("Item: L1"));
}

// Merging exactly as the rule reads: rescan all pairs after every join.
bool touch(const IntermediateNet& a, const IntermediateNet& b) {
    // The five lists are pooled, because the rule for joining does not depend on the kind of pad.
    auto all = [](const IntermediateNet& n) {
        std::vector<NetlistPad> pads;
        for (const auto* list : {&n.hierarchicalPads, &n.componentPads, &n.groundPads, &n.labelPads, &n.wirePads}) {
            pads.insert(pads.end(), list->begin(), list->end());
        }
        return pads;
    };
    for (const NetlistPad& p : all(a)) {
        for (const NetlistPad& q : all(b)) {
            // A position counts only when both pads belong to the current drawing, since a
            // sub-sheet has coordinates of its own. A name counts at any level, but an empty one
            // means no name and joins nothing.
            if ((!p.fromSubSheet && !q.fromSubSheet && p.x == q.x && p.y == q.y) ||
                (!p.net.empty() && p.net == q.net)) {
                return true;
            }
        }
    }
    return false;
}

void referenceMerge(std::vector<IntermediateNet>& nets) {
    bool merged = true;
    while (merged) {
        merged = false;
        // Both loops stop at the first join and the scan starts again from the front. The grown
        // net may now touch one that was already passed: if C touches A and B, which do not touch
        // each other, A takes C first and meets B on the next scan.
        for (std::size_t i = 0; i < nets.size() && !merged; ++i) {
            for (std::size_t j = i + 1; j < nets.size() && !merged; ++j) {
                if (touch(nets[i], nets[j])) {
                    auto append = [](std::vector<NetlistPad>& to, const std::vector<NetlistPad>& from) {
                        to.insert(to.end(), from.begin(), from.end());
                    };
                    // The earlier net's pads stay in front. The order is part of the result,
                    // because a net can be named after the first pad of a list.
                    append(nets[i].hierarchicalPads, nets[j].hierarchicalPads);
                    append(nets[i].componentPads, nets[j].componentPads);
                    append(nets[i].groundPads, nets[j].groundPads);
                    append(nets[i].labelPads, nets[j].labelPads);
                    append(nets[i].wirePads, nets[j].wirePads);
                    // The earlier net keeps its place and the later one goes, so the remaining
                    // nets stay in their order. As j is greater than i, the index i still fits
                    // after the removal.
                    nets.erase(nets.begin() + static_cast<std::ptrdiff_t>(j));
                    merged = true;
                }
            }
        }
    }
}

// Nets as a random circuit makes them: pads on a small grid, wires with two pads, some names, some pulled up.
std::vector<IntermediateNet> randomNets(std::mt19937& random, int count) {
    // Eight values on each axis give 64 points, few enough that up to 60 nets often share one.
    std::uniform_int_distribution<int> grid(0, 7);
    std::uniform_int_distribution<int> kind(0, 9);
    // Half of the entries are empty, so joins by name and joins by position both occur, along with
    // chains that mix them.
    const std::vector<std::string> names = {"", "", "", "", "VCC", "GND", "S1.A", "S1.B"};
    std::vector<IntermediateNet> nets;
    for (int n = 0; n < count; ++n) {
        IntermediateNet net;
        const int k = kind(random);
        // One kind in ten gives a net without pads, which must pass through the merge untouched;
        // kinds 1 and 2 give wires with two pads, the rest a single pad.
        const int pads = k == 0 ? 0 : (k < 3 ? 2 : 1);
        for (int p = 0; p < pads; ++p) {
            // The values in braces are evaluated from left to right, so the random draws come in a
            // fixed order. The last one marks about a quarter of the pads as coming from a
            // sub-sheet.
            NetlistPad pad{"I" + std::to_string(n),
                           names[random() % names.size()],
                           p,
                           0,
                           double(grid(random)),
                           double(grid(random)) * 0.5,
                           random() % 4 == 0};
            if (k < 3) {
                net.wirePads.push_back(pad);
            } else if (k == 3) {
                net.groundPads.push_back(pad);
            } else if (k == 4) {
                net.labelPads.push_back(pad);
            } else if (k == 5) {
                net.hierarchicalPads.push_back(pad);
            } else {
                net.componentPads.push_back(pad);
            }
        }
        nets.push_back(net);
    }
    return nets;
}

TEST(NetlistFlattenerTest, MergeMatchesTheRescanningRuleOnRandomCircuits) {
    // The fixed seed makes a failing round come up again when the test is repeated.
    std::mt19937 random(2024);
    for (int round = 0; round < 400; ++round) {
        // The sizes run from 1 to 60 nets and then start over.
        const std::vector<IntermediateNet> input = randomNets(random, 1 + round % 60);
        std::vector<IntermediateNet> fast = input;
        std::vector<IntermediateNet> reference = input;
        ostrel_algo::iterativeMerge(fast);
        referenceMerge(reference);
        // Nets and pads must match in order too, not just as sets. The assertion ends the test at
        // the first difference, so the loop below can index both vectors by one size.
        ASSERT_EQ(fast, reference) << "round " << round;
        // Each side has its own counter, as naming a net without pads advances it; a shared one
        // would give the two sides different numbers.
        int fastCounter = 0;
        int referenceCounter = 0;
        for (std::size_t i = 0; i < fast.size(); ++i) {
            EXPECT_EQ(ostrel_algo::netName(fast[i], fastCounter), ostrel_algo::netName(reference[i], referenceCounter));
        }
    }
}

TEST(NetlistFlattenerTest, NamingFollowsItsPriorities) {
    // The owner, the net name and the pad number differ between a and b, so an expected name shows
    // which pad it came from and which of its parts was used.
    const NetlistPad a{"A", "N", 0, 0, 0, 0, false};
    const NetlistPad b{"B", "M", 2, 0, 0, 0, false};
    struct Case {
        IntermediateNet net;
        std::string name;
    };
    // The lists stand in the order hierarchical, component, ground, label, wire. Ground wins over
    // everything, then the first hierarchical pad, then the first label's net name, then the first
    // component pad, then a wire. In the fourth case b leads the component pads, which gives B.2.
    const std::vector<Case> cases = {
        {{{a}, {b}, {b}, {b}, {b}}, "GND"},        {{{a, b}, {b}, {}, {b}, {b}}, "A.0"},
        {{{}, {a}, {}, {b, a}, {a}}, "M"},         {{{}, {b, a}, {}, {}, {a}}, "_$$UNNAMED_B.2"},
        {{{}, {}, {}, {}, {a}}, "_$$UNNAMED_A.0"},
    };
    for (const Case& c : cases) {
        int counter = 0;
        EXPECT_EQ(ostrel_algo::netName(c.net, counter), c.name);
        // A net that has a pad to be named after leaves the counter alone.
        EXPECT_EQ(counter, 0);
    }
    // With no pads at all the counter supplies the name and moves on, so two empty nets do not
    // share one.
    int counter = 0;
    EXPECT_EQ(ostrel_algo::netName(IntermediateNet(), counter), "_$$UNNAMED_0");
    EXPECT_EQ(ostrel_algo::netName(IntermediateNet(), counter), "_$$UNNAMED_1");
}

} // namespace
