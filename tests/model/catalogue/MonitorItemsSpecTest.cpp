/*
 * Checks the catalogue of monitor widgets by building it anew in each test and comparing it with
 * literal expectations. One test walks the five named kinds, another the default entry that
 * follows them, and the last two try the size limits and the name lookups. The specs, the two maps
 * by name and the find functions are different ways to the same six entries, so the tests check
 * that they agree.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "model/catalogue/MonitorItemsSpec.h"

namespace {

// Joins the five texts of each field with bars, in the order of fieldSpecs, so one vector
// comparison covers number, order and content. A field without unit and default value ends in two
// bars, as in "Signal|Signal|ReadOnlySignal||".
std::vector<std::string> fieldRows(const DesignItemSpec& spec) {
    std::vector<std::string> rows;
    for (const ItemFieldSpec& f : spec.fieldSpecs) {
        rows.push_back(f.label + "|" + f.key + "|" + f.type + "|" + f.unit + "|" + f.defaultValue);
    }
    return rows;
}

} // namespace

TEST(MonitorItemsSpecTest, KindsSitAtTheirIdsWithTheirSizesAndFields) {
    const MonitorItemsSpec c;
    // Stops here on a wrong count, since the ids index specs directly further down.
    ASSERT_EQ(c.specs.size(), 6u);

    struct Row {
        MonitorItemsSpec::ID id;
        const char* typeName;
        double width;
        double height;
        std::vector<std::string> fields;
    };
    const std::string readOnly = "Signal|Signal|ReadOnlySignal||";
    const std::string writable = "Signal|Signal|WritableSignal||";
    const std::string range = "Min/Max|Min/Max|Range||";
    const Row rows[] = {
        {MonitorItemsSpec::DigitalMeasurement, "DigitalMeasurement", 30, 10, {readOnly}},
        {MonitorItemsSpec::DigitalActuator, "DigitalActuator", 30, 10, {writable}},
        {MonitorItemsSpec::AnalogMeasurement, "AnalogMeasurement", 30, 10, {readOnly, range}},
        {MonitorItemsSpec::AnalogActuator, "AnalogActuator", 30, 10, {writable, range}},
        {MonitorItemsSpec::Plot, "Plot", 40, 32, {readOnly, range, "Time Span|TimeSpan|TimeSpan|s|1.0"}},
    };
    for (const Row& row : rows) {
        const DesignItemSpec& spec = c.specs[row.id];
        SCOPED_TRACE(row.typeName);
        EXPECT_EQ(spec.typeName, row.typeName);
        EXPECT_EQ(spec.shortName, row.typeName);
        EXPECT_TRUE(spec.displayName.empty());
        EXPECT_TRUE(spec.category.empty());
        EXPECT_TRUE(spec.valueField.empty());
        EXPECT_TRUE(spec.pads.empty());
        EXPECT_TRUE(spec.lines.empty() && spec.circles.empty() && spec.texts.empty());
        EXPECT_EQ(spec.width, row.width);
        EXPECT_EQ(spec.height, row.height);
        EXPECT_EQ(fieldRows(spec), row.fields);
        EXPECT_FALSE(spec.inLibrary);
        EXPECT_TRUE(spec.rotatable);
        EXPECT_TRUE(spec.editable);
        EXPECT_FALSE(spec.flippable);
        EXPECT_FALSE(spec.nameHidden);
        EXPECT_FALSE(spec.valueShowable);
        EXPECT_EQ(spec.resizable, row.id == MonitorItemsSpec::Plot);
        EXPECT_EQ(c.idsByName.at(row.typeName), row.id);
        // Compares addresses, so the map has to point into the specs of this same catalogue and
        // not at equal copies.
        EXPECT_EQ(c.specsByName.at(row.typeName), &c.specs[row.id]);
    }
}

TEST(MonitorItemsSpecTest, EntryFiveIsTheDefaultEntryUnderTheEmptyName) {
    const MonitorItemsSpec c;
    EXPECT_EQ(c.specs[5], DesignItemSpec());
    EXPECT_EQ(c.idsByName.size(), 6u);
    EXPECT_EQ(c.specsByName.size(), 6u);
    EXPECT_EQ(c.idsByName.at(""), 5u);
    EXPECT_EQ(c.specsByName.at(""), &c.specs[5]);
    EXPECT_EQ(c.findSpec(""), &c.specs[MonitorItemsSpec::Unnamed]);
    EXPECT_EQ(c.idsByName.at("Plot"), 4u);
}

TEST(MonitorItemsSpecTest, PlotSizeIsTakenOnlyWithinTwelveToOneHundred) {
    const MonitorItemsSpec c;
    struct Case {
        double value;
        double width;
    };
    for (const Case& k : {Case{100.0, 100.0}, Case{100.5, 40.0}, Case{11.9, 40.0}, Case{12.0, 12.0}}) {
        // A fresh copy for each case starts again at 40 by 32, so a refused value shows as the old
        // size: 100.5 and 11.9 change neither side, while 100.0 and 12.0 are taken because the
        // limits themselves count as inside.
        DesignItemSpec plot = c.specs[MonitorItemsSpec::Plot];
        plot.setWidthWithinLimits(k.value);
        plot.setHeightWithinLimits(k.value);
        EXPECT_EQ(plot.width, k.width) << k.value;
        EXPECT_EQ(plot.height, k.width == 40.0 ? 32.0 : k.value) << k.value;
    }
    // The other widgets have no room to resize at all.
    DesignItemSpec indicator = c.specs[MonitorItemsSpec::DigitalMeasurement];
    // Even 30.0, the width it already has, is answered with false.
    EXPECT_FALSE(indicator.setWidthWithinLimits(30.0));
}

TEST(MonitorItemsSpecTest, LookingUpAnUnknownNameLeavesTheCatalogueUnchanged) {
    const MonitorItemsSpec c;
    // The name "plot" differs from a real kind only in the case of its first letter, so lookups
    // must respect case.
    for (const char* name : {"Oscilloscope", "plot", "Resistor"}) {
        EXPECT_EQ(c.findSpec(name), nullptr) << name;
        EXPECT_FALSE(c.findId(name).has_value()) << name;
    }
    // A lookup that inserted the missing name, as operator[] of a standard map does, would show
    // here as a seventh entry.
    EXPECT_EQ(c.idsByName.size(), 6u);
    EXPECT_EQ(c.specsByName.size(), 6u);
    EXPECT_EQ(c.findId("AnalogActuator"), MonitorItemsSpec::AnalogActuator);
}
