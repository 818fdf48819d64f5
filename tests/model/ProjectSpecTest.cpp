#include <gtest/gtest.h>

#include "model/ProjectSpec.h"

TEST(ProjectSpec, DefaultHasNoPortsAndNothingElse) {
    const ProjectSpec spec;
    EXPECT_EQ(spec.digitalPortCount, 0);
    EXPECT_EQ(spec.analogOutputCount, 0);
    EXPECT_EQ(spec.analogInputCount, 0);
    EXPECT_TRUE(spec.digitalPortStates.empty());
    EXPECT_TRUE(spec.analogInputsUsed.empty());
    EXPECT_TRUE(spec.analogOutputsUsed.empty());
    EXPECT_TRUE(spec.sheets.empty());
    EXPECT_TRUE(spec.topSheet.empty());
    EXPECT_TRUE(spec.currentSheet.empty());
}

TEST(ProjectSpec, CopiesAreIndependent) {
    ProjectSpec original;
    original.digitalPortStates = std::vector<int>(40, 0);
    original.sheets["main"] = CircuitSheet{"main", {"in"}, {"out"}, {"R1", "in", "out"}};

    ProjectSpec copy = original;
    copy.currentSheet = "main";
    copy.digitalPortStates[3] = 1;
    copy.sheets["main"].itemNames.insert("R2");
    copy.sheets["main"].leftPins.push_back("in2");

    EXPECT_TRUE(original.currentSheet.empty());
    EXPECT_EQ(original.digitalPortStates[3], 0);
    EXPECT_EQ(original.sheets["main"].itemNames, (std::set<std::string>{"R1", "in", "out"}));
    EXPECT_EQ(original.sheets["main"].leftPins, std::vector<std::string>{"in"});
}

TEST(ProjectSpec, SheetNamesAreCaseSensitiveAndOrderedBytewise) {
    ProjectSpec spec;
    spec.sheets["main"].name = "main";
    spec.sheets["Main"].name = "Main";
    spec.sheets["b"].name = "b";
    ASSERT_EQ(spec.sheets.size(), 3u);
    std::vector<std::string> order;
    for (const auto& [name, sheet] : spec.sheets) {
        order.push_back(name);
    }
    EXPECT_EQ(order, (std::vector<std::string>{"Main", "b", "main"}));
}
