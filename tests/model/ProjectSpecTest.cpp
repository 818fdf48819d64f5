/*
 * Fixes how ProjectSpec behaves as a plain value: what a default one holds, what a copy owns and
 * what it shares, and how its maps order names. Copying duplicates the port tables, sheets and
 * signals, but of the circuits just the pointers.
 */
#include <gtest/gtest.h>

#include "model/ProjectSpec.h"

// With counts of zero and empty tables, no port number is a valid index until the tables are
// filled.
TEST(ProjectSpec, DefaultHasNoPortsAndNothingElse) {
    const ProjectSpec spec;
    EXPECT_EQ(spec.digitalPortCount, 0);
    EXPECT_EQ(spec.analogOutputCount, 0);
    EXPECT_EQ(spec.analogInputCount, 0);
    EXPECT_TRUE(spec.digitalPortStates.empty());
    EXPECT_TRUE(spec.analogInputsUsed.empty());
    EXPECT_TRUE(spec.analogOutputsUsed.empty());
    EXPECT_TRUE(spec.circuits.empty());
    EXPECT_TRUE(spec.sheets.empty());
    EXPECT_TRUE(spec.interface.signals.empty());
    EXPECT_TRUE(spec.topSheet.empty());
    EXPECT_TRUE(spec.currentSheet.empty());
}

TEST(ProjectSpec, CopiesAreIndependent) {
    ProjectSpec original;
    original.digitalPortStates = std::vector<int>(40, 0);
    original.sheets["main"] = CircuitSheet{"main", {"in"}, {"out"}, {"R1", "in", "out"}};
    DesignItem resistor;
    resistor.attributes["Name"] = "R1";
    auto main = std::make_shared<Circuit>();
    // Filled before it goes into the map, which holds pointers to const circuits; a circuit
    // reached through the spec cannot be changed in place.
    main->items["R1"] = resistor;
    original.circuits["main"] = main;
    original.interface.signals["v"] = ProjectSignal{"v", "Voltage", "0", 4, true, true};

    ProjectSpec copy = original;
    copy.currentSheet = "main";
    copy.digitalPortStates[3] = 1;
    copy.sheets["main"].itemNames.insert("R2");
    copy.sheets["main"].leftPins.push_back("in2");
    // A circuit is shared by the copies; a copy that changes one holds a changed copy of it in its place.
    EXPECT_EQ(copy.circuits.at("main"), original.circuits.at("main"));
    auto changed = std::make_shared<Circuit>(*copy.circuits.at("main"));
    changed->items["R1"].attributes["Name"] = "R9";
    changed->items.erase("R1");
    // This assignment alone moves the copy to the new circuit. The original still points to the
    // old one, where R1 remains under its name.
    copy.circuits["main"] = changed;
    copy.interface.signals["v"].writable = false;

    EXPECT_TRUE(original.currentSheet.empty());
    EXPECT_EQ(original.digitalPortStates[3], 0);
    EXPECT_EQ(original.sheets["main"].itemNames, (std::set<std::string>{"R1", "in", "out"}));
    EXPECT_EQ(original.sheets["main"].leftPins, std::vector<std::string>{"in"});
    ASSERT_EQ(original.circuits["main"]->items.count("R1"), 1u);
    EXPECT_EQ(original.circuits["main"]->items.at("R1").attributes.at("Name"), "R1");
    EXPECT_TRUE(original.interface.signals["v"].writable);
}

// Names that differ just in case are separate keys for circuits and sheets alike.
TEST(ProjectSpec, SheetNamesAreCaseSensitiveAndOrderedBytewise) {
    ProjectSpec spec;
    spec.sheets["main"].name = "main";
    spec.sheets["Main"].name = "Main";
    spec.sheets["b"].name = "b";
    auto main = std::make_shared<Circuit>();
    main->is_main = true;
    spec.circuits["main"] = main;
    spec.circuits["Main"] = std::make_shared<const Circuit>();
    ASSERT_EQ(spec.circuits.size(), 2u);
    EXPECT_FALSE(spec.circuits["Main"]->is_main);
    ASSERT_EQ(spec.sheets.size(), 3u);
    std::vector<std::string> order;
    for (const auto& [name, sheet] : spec.sheets) {
        order.push_back(name);
    }
    // In ASCII capitals come before small letters: M is 0x4D, b is 0x62 and m is 0x6D, so "Main"
    // precedes "b".
    EXPECT_EQ(order, (std::vector<std::string>{"Main", "b", "main"}));
}
