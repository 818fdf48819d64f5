/*
 * Checks how the circuit library is built from the catalogue and what choosing one of its rows
 * does to the editor. collectFolders sorts the listed kinds into eight folders by category, and
 * stateForPath turns a row's path in the tree into an editor state. The type name links the two: a
 * component carries it beside its shown name, and a component's path ends in it, so that the
 * catalogue can give the kind's index.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "model/catalogue/CircuitItemsSpec.h"
#include "tabs/circuit/CircuitLibraryContent.h"

namespace {

using circuit_library::Component;
using circuit_library::Folder;

// Keeps the folder's order, so comparing the result with a list checks the order of the components
// as well as their names.
std::vector<std::string> shownNames(const Folder& folder) {
    std::vector<std::string> names;
    for (const Component& component : folder.components) {
        names.push_back(component.displayName);
    }
    return names;
}

TEST(CircuitLibraryContentTest, TheCatalogueFillsTheEightFoldersInOrder) {
    const CircuitItemsSpec catalogue;
    const std::vector<Folder> folders = circuit_library::collectFolders(catalogue.specs);

    const std::vector<std::pair<std::string, std::vector<std::string>>> expected{
        {"Passive", {"Resistor", "Inductor", "Capacitor", "Transformer"}},
        {"Sources", {"DC Voltage", "AC Voltage", "DC Current"}},
        {"Switches", {"Diode", "Switch", "Thyristor", "Mosfet"}},
        {"Signal Processing", {"Differential Amplifier", "Analog Comparator", "Time to Voltage", "Current Meter"}},
        {"Digital", {"PWM", "PWM Modulator", "And Gate", "Or Gate", "Xor Gate", "Not Gate", "Latch"}},
        {"IO", {"Analog Input", "Analog Output", "Digital Input", "Digital Output"}},
        {"Motors", {"DC Motor", "PMS Motor", "AC Induction Motor", "BLDC Motor"}},
        {"Batteries", {"Battery Cell", "Lead Cell"}},
    };
    // ASSERT, because the loop indexes both lists: with fewer folders than expected, folders[i]
    // would read past the end.
    ASSERT_EQ(folders.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(folders[i].name, expected[i].first);
        EXPECT_EQ(shownNames(folders[i]), expected[i].second) << expected[i].first;
    }
    // The table compares shown names only; this looks at the type name too, for one component.
    EXPECT_EQ(folders[0].components[0], (Component{"Resistor", "Resistor"}));

    // Every listed kind is reachable through its tree id, and the kinds of the tool bar are not listed.
    std::size_t listed = 0;
    for (const Folder& folder : folders) {
        for (const Component& component : folder.components) {
            ASSERT_TRUE(catalogue.findId(component.typeName).has_value()) << component.typeName;
            ++listed;
        }
    }
    // The sum of the table's rows: 4 + 3 + 4 + 4 + 7 + 4 + 4 + 2.
    EXPECT_EQ(listed, 32u);
}

TEST(CircuitLibraryContentTest, KindsOutsideTheLibraryOrItsFoldersAreLeftOut) {
    auto kind = [](std::string type, std::string category, bool listed) {
        DesignItemSpec spec;
        spec.typeName = type;
        // Made to differ from the type name, so that mixing up the two would fail the comparisons
        // below.
        spec.displayName = type + " shown";
        spec.category = std::move(category);
        spec.inLibrary = listed;
        return spec;
    };
    // Hidden falls out by its flag; Stray, Blank and Cased by a category that names no folder,
    // "passive" differing from "Passive" in case. That leaves B for folder 0 and, in the order
    // given here, A and C for folder 4.
    const std::vector<DesignItemSpec> specs{
        kind("A", "Digital", true),     kind("Hidden", "Digital", false), kind("Stray", "Nowhere", true),
        kind("B", "Passive", true),     kind("C", "Digital", true),       kind("Blank", "", true),
        kind("Cased", "passive", true),
    };
    const std::vector<Folder> folders = circuit_library::collectFolders(specs);
    // Folders that got no component stay in the list, so Digital is still found at index 4.
    ASSERT_EQ(folders.size(), 8u);
    EXPECT_EQ(folders[0].components, (std::vector<Component>{{"B", "B shown"}}));
    EXPECT_EQ(folders[4].components, (std::vector<Component>{{"A", "A shown"}, {"C", "C shown"}}));
    for (std::size_t i : {1u, 2u, 3u, 5u, 6u, 7u}) {
        EXPECT_TRUE(folders[i].components.empty()) << folders[i].name;
    }
}

TEST(CircuitLibraryContentTest, AComponentRowPlacesItsKindAndEveryOtherRowReturnsToMove) {
    const CircuitItemsSpec catalogue;
    struct Case {
        std::vector<std::string> path;
        EditorState state;
    };
    // A component's path has three steps and ends in the type name; its state is mode 4 with the
    // kind's index. Paths that are shorter, longer or end in an unknown name give {0, 0}.
    const std::vector<Case> cases{
        {{"root", "Passive", "Resistor"}, {4, CircuitItemsSpec::Resistor}},
        {{"root", "Batteries", "LeadBatt"}, {4, CircuitItemsSpec::LeadBatt}},
        {{"root", "Digital", "PWM"}, {4, CircuitItemsSpec::PWM}},
        {{"root"}, {0, 0}},                          // the tree's empty space
        {{"root", "Passive"}, {0, 0}},               // a folder
        {{}, {0, 0}},                                // nothing at all
        {{"root", "Passive", "NoSuchKind"}, {0, 0}}, // never Ground by accident
        {{"root", "Passive", "Resistor", "deeper"}, {0, 0}},
    };
    // The fields are compared one by one, so a failure tells whether the mode or the index is
    // wrong, and for which path.
    for (const Case& c : cases) {
        const EditorState state = circuit_library::stateForPath(c.path, catalogue);
        EXPECT_EQ(state.mode, c.state.mode) << testing::PrintToString(c.path);
        EXPECT_EQ(state.itemIndex, c.state.itemIndex) << testing::PrintToString(c.path);
    }
    // The look-up of an absent name adds nothing to the catalogue.
    EXPECT_FALSE(catalogue.findId("NoSuchKind").has_value());
}

} // namespace
