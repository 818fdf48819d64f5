/*
 * Checks the parameters that hold a name typed by the user: item names must be unique in their
 * sheet, pin names among the pins of their sheet, and labels need no more than some text. The
 * tests build a parameter from a project spec and run a list of steps through setAndCheck,
 * comparing the result and the stored text. The first text given to an item or pin name is taken
 * as the name it already has, without a lookup, so the steps depend on their order.
 */
#include <gtest/gtest.h>

#include "model/parameters/text/HierarchicalPinName.h"
#include "model/parameters/text/ItemName.h"
#include "model/parameters/text/LabelName.h"
#include "support/LogCapture.h"

namespace {

// "R1" and "R2" are items of "main" alone and "C1" of "sub" alone, which lets the tests tell a
// name taken in this sheet from one taken elsewhere.
ProjectSpec specWithSheets() {
    ProjectSpec spec;
    spec.sheets["main"] = CircuitSheet{"main", {}, {}, {"R1", "R2", "in1"}};
    spec.sheets["sub"] = CircuitSheet{"sub", {"in1", "in2"}, {"out"}, {"in1", "in2", "out", "C1"}};
    return spec;
}

// The stored text is what the parameter must hold after the step, so a refused step repeats the
// name from before.
struct Step {
    const char* text;
    ParameterCheckResult result;
    const char* stored;
};

const ParameterCheckResult kNameOk{"", true};
const ParameterCheckResult kExists{"Name already exists", false};
const ParameterCheckResult kInvalid{"Invalid name string", false};

// The steps share one parameter, so each starts from what the previous one left.
void runSteps(ostrel::ConfigParameter& p, const std::vector<Step>& steps) {
    for (const Step& step : steps) {
        SCOPED_TRACE(step.text);
        EXPECT_EQ(p.setAndCheck(step.text), step.result);
        EXPECT_EQ(p.getString(), step.stored);
    }
}

} // namespace

TEST(ItemName, OwnNameIsKeptAndOtherItemsNamesAreRefused) {
    ostrel::ItemName name(specWithSheets(), "main");
    EXPECT_EQ(name.getString(), "");
    runSteps(name, {
                       {"R1", kNameOk, "R1"}, // the item's own stored name
                       {"R2", kExists, "R1"}, // another item's
                       {"R1", kNameOk, "R1"}, // still its own
                       {"", kInvalid, "R1"},  // empty
                       {"R3", kNameOk, "R3"}, // free
                       {"R1", kExists, "R3"}, // the old name is listed in the snapshot and no longer its own
                       {"C1", kNameOk, "C1"}, // used in another sheet only
                   });
    EXPECT_EQ(name.getDouble(), 0.0);
    EXPECT_TRUE(name.getOptions().empty());
}

TEST(ItemName, ItemWithoutNameCannotTakeAnotherItemsName) {
    // The empty first text is refused but still counts as the first, so "R1" is then looked up and
    // found to be taken.
    ostrel::ItemName name(specWithSheets(), "main");
    runSteps(name, {
                       {"", kInvalid, ""}, // the item had no name
                       {"R2", kExists, ""},
                       {"R1", kExists, ""},
                       {"R9", kNameOk, "R9"},
                       {"R9", kNameOk, "R9"},
                   });
}

TEST(ItemName, SheetMissingFromTheProjectRefusesNewNamesAndLogs) {
    // Created before the parameter, so that a warning from any later step is captured.
    ostrel_test::LogCapture logged(ostrel::WARNING);
    ostrel::ItemName name(specWithSheets(), "unsaved");
    // Just "R7" needs the sheet: "R1" is the first value, and empty text is refused before the
    // lookup.
    runSteps(name, {
                       {"R1", kNameOk, "R1"}, // the item keeps its own name
                       {"R7", ParameterCheckResult{"Sheet not found", false}, "R1"},
                       {"", kInvalid, "R1"},
                   });
    EXPECT_TRUE(logged.contains("[WARNING] Sheet not found in project spec: unsaved"));
}

TEST(HierarchicalPinName, PinsOfBothSidesAreTaken) {
    // "in1" and "out" stand in different pin lists of the sheet, yet both lists are searched.
    ostrel::HierarchicalPinName pin(specWithSheets(), "sub");
    runSteps(pin, {
                      {"in1", kNameOk, "in1"},
                      {"out", kExists, "in1"},
                      {"in2", kExists, "in1"},
                      {"C1", kNameOk, "C1"}, // item names are not pin names
                      {"in3", kNameOk, "in3"},
                  });

    ostrel::HierarchicalPinName unnamed(specWithSheets(), "sub");
    runSteps(unnamed, {{"", kInvalid, ""}, {"out", kExists, ""}, {"new", kNameOk, "new"}});

    ostrel::HierarchicalPinName missing(specWithSheets(), "nowhere");
    runSteps(missing, {{"p", kNameOk, "p"}, {"q", ParameterCheckResult{"Sheet not found", false}, "p"}});
}

// "R1" is an item's name in "main" and still passes, because a label is not looked up in the spec.
TEST(LabelName, AnyNonEmptyTextAndNoUniqueness) {
    ostrel::LabelName a(specWithSheets());
    ostrel::LabelName b(specWithSheets());
    EXPECT_EQ(a.getString(), "Label");
    runSteps(a, {{"net", kNameOk, "net"}, {"", kInvalid, "net"}, {"R1", kNameOk, "R1"}});
    runSteps(b, {{"net", kNameOk, "net"}});
}
