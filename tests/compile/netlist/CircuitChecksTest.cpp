/*
 * Checks the messages given for a circuit with loose pins or no ground. The tests draw small
 * circuits with the fixture, and check() flattens them to a netlist and runs the checks on it.
 * Connections come from pins meeting at the same point, so the coordinates in each drawing decide
 * the expected messages. Whole message lists are compared, which also catches a message too many.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "compile/CircuitFixture.h"
#include "compile/netlist/CircuitChecks.h"
#include "support/LogCapture.h"

namespace {

using namespace circuit_fixture;
using ostrel_algo::CircuitMessage;

// The map of solved sub-circuits starts empty on each call, so no netlist carries over from one
// case to the next. refreshSpec recomputes wire pins alone; pads that a test sets on other items
// stay as they are.
std::vector<CircuitMessage> check(Circuit circuit, const std::map<std::string, Circuit>& circuits = {}) {
    ostrel_test::LogCapture quiet(ostrel::PEEK);
    std::map<std::string, ostrel_algo::IntermediateNetlist> solved;
    return ostrel_algo::checkCircuit(
        ostrel_algo::_getHierarchicalNetlist(circuit, circuits, ProjectSpec(), solved, refreshSpec));
}

const CircuitMessage notGrounded{CircuitMessage::ERROR, "The Circuit is not grounded."};
const CircuitMessage correct{CircuitMessage::SUCCESS, "The circuit is correct."};

TEST(CircuitChecksTest, LonePinsAndMissingGround) {
    Circuit circuit;
    add(circuit, item("Resistor", "R1", 10, 0));
    add(circuit, item("Ground", "G1", 100, 100));
    const std::vector<CircuitMessage> messages = check(circuit);
    // The ground's pin lies at (100,95), far from R1, so both resistor pins are loose and the
    // ground reaches no component: two pin messages, then the grounding one.
    ASSERT_EQ(messages.size(), 3u);
    // The pin messages follow the net map's order.
    std::vector<std::string> pins = {messages[0].text, messages[1].text};
    std::sort(pins.begin(), pins.end());
    EXPECT_EQ(pins, (std::vector<std::string>{"R1 pin 0 is unconnected.", "R1 pin 1 is unconnected."}));
    EXPECT_EQ(messages[0].level, CircuitMessage::ERROR);
    EXPECT_EQ(messages[1].level, CircuitMessage::ERROR);
    EXPECT_EQ(messages[2], notGrounded);
    EXPECT_TRUE(ostrel_algo::hasErrors(messages));
}

TEST(CircuitChecksTest, WhatCountsAsConnectedAndGrounded) {
    struct Case {
        const char* what;
        std::vector<DesignItem> items;
        std::vector<CircuitMessage> expected;
    };
    // R1's pins lie at (0,0) and (20,0); a ground symbol's pin lies 5 above its position.
    const std::vector<Case> cases = {
        {"one pin wired to ground, the other wired nowhere",
         {item("Resistor", "R1", 10, 0), item("Ground", "G1", 0, 15), wire("W1", 0, 0, 0, 10),
          wire("W2", 20, 0, 30, 0)},
         {{CircuitMessage::ERROR, "R1 pin 1 is unconnected."}}},
        {"a pin joined only to a hierarchical pin is connected",
         {item("Resistor", "R1", 10, 0), item("Ground", "G1", 0, 5), item("HierarchicalPin", "P", 20, 0)},
         {correct}},
        {"a pin joined to a label that leads nowhere is reported",
         {item("Resistor", "R1", 10, 0), item("Ground", "G1", 0, 5), item("Label", "L1", 20, 0)},
         {{CircuitMessage::ERROR, "R1 pin 1 is unconnected."}}},
        {"a ground reaching no component through wires and labels",
         {item("Resistor", "R1", 10, 0), item("Resistor", "R2", 10, 0), item("Ground", "G1", 100, 105),
          wire("W1", 100, 100, 100, 50), item("Label", "L1", 100, 50)},
         {notGrounded}},
        {"two resistors in a grounded loop",
         {item("Resistor", "R1", 10, 0), item("Resistor", "R2", 10, 0), item("Ground", "G1", 0, 5)},
         {correct}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Circuit circuit;
        for (const DesignItem& made : c.items) {
            circuit.items.emplace(made.attributes.at("Name"), made);
        }
        // In the first case W1 runs from R1's pin 0 to the ground pin at (0,10), while W2 touches
        // R1's pin 1 and nothing else: a wire alone does not make a pin connected.
        EXPECT_EQ(check(circuit), c.expected);
    }
}

TEST(CircuitChecksTest, SubSheetPinsAreNamedWithTheirPrefix) {
    Circuit sub;
    add(sub, item("Resistor", "R1", 10, 0));
    add(sub, item("Ground", "G1", 0, 5));
    Circuit top;
    DesignItem shown = item("HierarchicalSheet", "S1", 0, 0);
    shown.attributes["HierarchicalSheet"] = "sub";
    // The sheet shows no pins, so nothing at the top can reach into the sub-circuit.
    shown.spec.pads.clear();
    add(top, shown);
    // Inside the sheet, R1's pin 0 meets the ground pin at (0,0) and pin 1 is loose. A ground in a
    // sub-sheet is enough, so no grounding message is expected.
    const std::vector<CircuitMessage> expected = {{CircuitMessage::ERROR, "S1.R1 pin 1 is unconnected."}};
    EXPECT_EQ(check(top, {{"sub", sub}}), expected);
}

TEST(CircuitChecksTest, EmptyCircuitIsNotGrounded) {
    EXPECT_EQ(check(Circuit()), std::vector<CircuitMessage>{notGrounded});
    // A success message does not count as an error.
    EXPECT_FALSE(ostrel_algo::hasErrors({correct}));
}

} // namespace
