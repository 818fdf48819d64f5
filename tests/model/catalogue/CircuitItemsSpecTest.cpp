/*
 * Pins down the built-in catalogue of circuit item kinds, so that a changed ID, name, size, pin,
 * field or drawing shows up as a failure. A table with one row per ID gives the expected values,
 * and two helpers flatten an entry's pins and fields into text that can be compared with a row.
 * Further tests check rules that span entries, such as library membership, flags and drawings
 * staying within their box. Others check that the name maps point into the catalogue's own entries
 * and that failed lookups add nothing. Most tests read one shared constant instance, so their
 * order does not matter.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "model/catalogue/CircuitItemsSpec.h"

namespace {

// A catalogue is large; build one for the whole suite, as the program does at start-up.
const CircuitItemsSpec& catalogue() {
    // Constructed on the first call and shared afterwards. Tests compare addresses of entries, so
    // the catalogue must be returned by reference and not copied.
    static const CircuitItemsSpec instance;
    return instance;
}

// Expected values for one kind. Drawings are recorded here by element count only; selected
// coordinates are checked in a later test. Empty pins or fields text means the kind has none,
// whereas "Name=" means one field, Name, with an empty default.
struct KindRow {
    const char* typeName;
    const char* shortName;
    const char* displayName;
    const char* category;
    double width;
    double height;
    std::size_t lines;
    std::size_t circles;
    std::size_t texts;
    const char* pins;   // "x,y,type" separated by spaces
    const char* fields; // "key=default" separated by "|"
};

// One row per ID, in ID order.
const KindRow kRows[] = {
    {"Ground", "Ground", "", "", 10, 10, 4, 0, 0, "0,-5,0", ""},
    {"Wire", "Wire", "", "", 0, 0, 0, 0, 0, "", ""},
    {"Resistor", "R", "Resistor", "Passive", 20, 10, 9, 1, 0, "-10,0,0 10,0,0", "Name=|ShowValue=false|Resistance=1.0"},
    {"Inductor", "L", "Inductor", "Passive", 20, 10, 6, 4, 0, "-10,0,0 10,0,0",
     "Name=|ShowValue=false|Inductance=0.001"},
    {"Capacitor", "C", "Capacitor", "Passive", 20, 10, 4, 1, 0, "-10,0,0 10,0,0",
     "Name=|ShowValue=false|Capacitance=0.001"},
    {"Transformer", "T", "Transformer", "Passive", 20, 30, 18, 8, 0, "-10,-10,0 -10,10,0 10,-10,0 10,10,0",
     "Name=|ShowValue=false|TurnsRatio=1.0"},
    {"Diode", "D", "Diode", "Switches", 20, 10, 6, 0, 0, "-10,0,0 10,0,0", "Name="},
    {"VoltageDC", "Vdc", "DC Voltage", "Sources", 20, 10, 4, 0, 0, "-10,0,0 10,0,0",
     "Name=|ShowValue=false|Voltage=1.0"},
    {"VoltageAC", "Vac", "AC Voltage", "Sources", 20, 10, 2, 4, 0, "-10,0,0 10,0,0",
     "Name=|Amplitude=1.0|Period=20e-3|Phase=0.0"},
    {"CurrentDC", "Idc", "DC Current", "Sources", 20, 10, 5, 1, 0, "-10,0,0 10,0,0",
     "Name=|ShowValue=false|Current=1.0"},
    {"Switch", "Sw", "Switch", "Switches", 20, 20, 4, 0, 0, "-10,0,0 10,0,0 0,10,2", "Name="},
    {"Thyristor", "Thy", "Thyristor", "Switches", 20, 20, 8, 0, 0, "-10,0,0 10,0,0 5,10,2", "Name="},
    {"Mosfet", "Q", "Mosfet", "Switches", 20, 20, 17, 0, 0, "-10,0,0 10,0,0 0,10,2", "Name="},
    {"Amplifier", "A", "Differential Amplifier", "Signal Processing", 20, 20, 9, 0, 0, "-10,-3,0 -10,3,0 10,0,0",
     "Name=|ShowValue=false|Gain=1.0|Offset=0.0"},
    {"AnalogComparator", "Acomp", "Analog Comparator", "Signal Processing", 20, 20, 12, 0, 0, "-10,-3,0 -10,3,0 10,0,3",
     "Name="},
    {"TimeToAnalog", "T2A", "Time to Voltage", "Signal Processing", 20, 20, 15, 2, 0, "-10,0,0 10,0,0",
     "Name=|Gain=1.0|Offset=0.0"},
    {"CurrentMeasurement", "AmpMeter", "Current Meter", "Signal Processing", 20, 10, 10, 1, 0, "-10,0,0 10,0,0 0,10,0",
     "Name="},
    {"PWM", "PWM", "PWM", "Digital", 20, 20, 14, 0, 0, "10,0,0", "Name=|DutyCycle=0.5|Period=0.001|Phase=0.0"},
    {"PWMModulator", "PWMMod", "PWM Modulator", "Digital", 20, 20, 15, 0, 0, "-10,0,0 10,0,0",
     "Name=|Reference=1.0|Period=0.001|Phase=0.0"},
    {"AndGate", "And", "And Gate", "Digital", 20, 20, 6, 1, 0, "-10,-3,2 -10,3,2 10,0,3", "Name="},
    {"OrGate", "Or", "Or Gate", "Digital", 20, 20, 5, 3, 0, "-10,-3,2 -10,3,2 10,0,3", "Name="},
    {"XorGate", "Xor", "Xor Gate", "Digital", 20, 20, 5, 4, 0, "-10,-3,2 -10,3,2 10,0,3", "Name="},
    {"NotGate", "Not", "Not Gate", "Digital", 20, 20, 5, 1, 0, "-10,0,2 10,0,3", "Name="},
    {"Latch", "Latch", "Latch", "Digital", 20, 20, 7, 0, 2, "-10,-4,2 -10,4,2 10,0,3", "Name="},
    {"AnalogInput", "AIn", "Analog Input", "IO", 20, 10, 7, 2, 0, "10,0,0", "Port=-1|Gain=1.0|Offset=0.0"},
    {"AnalogOutput", "AOut", "Analog Output", "IO", 20, 10, 7, 2, 0, "10,0,0", "Port=-1|Gain=1.0|Offset=0.0"},
    {"DigitalInput", "DIn", "Digital Input", "IO", 20, 10, 12, 0, 0, "10,0,2", "Port=-1"},
    {"DigitalOutput", "DOut", "Digital Output", "IO", 20, 10, 12, 0, 0, "10,0,3", "Port=-1"},
    {"DCMotor", "DCM", "DC Motor", "Motors", 50, 30, 11, 8, 5, "-25,-5,0 -25,5,0 25,-7,0 25,0,0 25,7,0",
     "Name=|Resistance=|Inductance=|Ke=|Kt=|J=|B=|T="},
    {"PMSM", "PMSM", "PMS Motor", "Motors", 50, 30, 12, 8, 6, "-25,-7,0 -25,0,0 -25,7,0 25,-7,0 25,0,0 25,7,0",
     "Name=|DirectInductance=|QuadInductance=|StatorResistance=|Flux=|J=|B=|T="},
    {"ACIM", "ACIM", "AC Induction Motor", "Motors", 50, 30, 12, 8, 6, "-25,-7,0 -25,0,0 -25,7,0 25,-7,0 25,0,0 25,7,0",
     "Name=|LeakageStatorInductance=|LeakageRotorInductance=|MagInductance=|StatorResistance=|RotorResistance=|J=|"
     "B=|T="},
    {"BLDCM", "BLDCM", "BLDC Motor", "Motors", 50, 30, 12, 8, 6, "-25,-7,0 -25,0,0 -25,7,0 25,-7,0 25,0,0 25,7,0",
     "Name=|DirectInductance=|QuadInductance=|StatorResistance=|Flux=|J=|B=|T="},
    {"Cell", "Cell", "Battery Cell", "Batteries", 20, 10, 4, 0, 0, "-10,0,0 10,0,0", "Name="},
    {"LeadBatt", "LeadBatt", "Lead Cell", "Batteries", 20, 10, 7, 0, 0, "-10,0,0 10,0,0", "Name="},
    {"Label", "Label", "", "", 20, 8, 0, 0, 0, "0,0,5", "Net=NewLabel"},
    {"Block", "Block", "", "", 64, 30, 1, 0, 0, "", "Name=|FileName="},
    {"CBlock", "CBlock", "", "", 64, 30, 1, 0, 0, "", "Name=|FileName="},
    {"HierarchicalSheet", "HierarchicalSheet", "", "", 64, 30, 1, 0, 0, "", "Name=|HierarchicalSheet="},
    {"HierarchicalPin", "HierarchicalPin", "", "", 20, 8, 1, 0, 0, "0,0,5", "Name=NewPin"},
};

// Writes pads in stored order, so a reordering fails the comparison as surely as a moved pin.
// Default stream formatting drops trailing zeros, which is why the rows say "10" and not "10.0";
// Ground's single pad becomes "0,-5,0".
std::string pinsText(const DesignItemSpec& spec) {
    std::ostringstream out;
    for (const DesignItemPad& pad : spec.pads) {
        // The write position is 0 until something has been written, so the first pad gets no
        // leading space.
        out << (out.tellp() > 0 ? " " : "") << pad.x << ',' << pad.y << ',' << pad.type;
    }
    return out.str();
}

// Joins fields in stored order. After Resistor's first field the text is "Name=", which is not
// empty although the default is, so the next field still gets its bar:
// "Name=|ShowValue=false|Resistance=1.0".
std::string fieldsText(const DesignItemSpec& spec) {
    std::string text;
    for (const ItemFieldSpec& field : spec.fieldSpecs) {
        text += (text.empty() ? "" : "|") + field.key + "=" + field.defaultValue;
    }
    return text;
}

// True when a map of this type accepts square brackets with a string key. On a standard map that
// operator inserts a missing key, and it cannot be called on a const map, so a const-qualified map
// type does not satisfy this.
template <typename Map>
concept Subscriptable = requires(Map& map) {
    map[std::string()];
};

} // namespace

TEST(CircuitItemsSpecTest, EveryKindSitsAtItsIdWithItsNamesSizeDrawingPinsAndFields) {
    const CircuitItemsSpec& c = catalogue();
    // Both sizes are checked fatally first, because the loop uses one index for the table and the
    // catalogue.
    ASSERT_EQ(std::size(kRows), CircuitItemsSpec::kindCount);
    ASSERT_EQ(c.specs.size(), CircuitItemsSpec::kindCount);
    for (std::size_t id = 0; id < std::size(kRows); ++id) {
        const KindRow& row = kRows[id];
        const DesignItemSpec& spec = c.specs[id];
        SCOPED_TRACE(row.typeName);
        EXPECT_EQ(spec.typeName, row.typeName);
        EXPECT_EQ(spec.shortName, row.shortName);
        EXPECT_EQ(spec.displayName, row.displayName);
        EXPECT_EQ(spec.category, row.category);
        EXPECT_EQ(spec.width, row.width);
        EXPECT_EQ(spec.height, row.height);
        EXPECT_EQ(spec.lines.size(), row.lines);
        EXPECT_EQ(spec.circles.size(), row.circles);
        EXPECT_EQ(spec.texts.size(), row.texts);
        EXPECT_EQ(pinsText(spec), row.pins);
        EXPECT_EQ(fieldsText(spec), row.fields);

        // Checked before the calls to at(), which would throw on a missing name and cut the
        // comparison short.
        ASSERT_TRUE(c.idsByName.contains(row.typeName));
        EXPECT_EQ(c.idsByName.at(row.typeName), id);
        // Compares addresses, not contents: the map has to lead to the very entry stored at this
        // ID, and an equal copy elsewhere would fail.
        EXPECT_EQ(c.specsByName.at(row.typeName), &c.specs[id]);
    }
    EXPECT_EQ(c.specsByName.at("Resistor"), &c.specs[CircuitItemsSpec::Resistor]);
    // The last of 39 kinds counted from 0. Inserting a kind earlier shifts the IDs after it and
    // has to be matched by a row at the same place in the table.
    EXPECT_EQ(CircuitItemsSpec::HierarchicalPin, 38u);
}

TEST(CircuitItemsSpecTest, NamesAreDistinctAndNonEmptyAndTheMapsHoldExactlyThem) {
    const CircuitItemsSpec& c = catalogue();
    std::set<std::string> names;
    for (const DesignItemSpec& spec : c.specs) {
        EXPECT_FALSE(spec.typeName.empty());
        // The set drops duplicates, so it reaches 39 only if no two kinds share a name.
        names.insert(spec.typeName);
    }
    EXPECT_EQ(names.size(), 39u);
    EXPECT_EQ(c.specsByName.size(), 39u);
    EXPECT_EQ(c.idsByName.size(), 39u);
    EXPECT_FALSE(c.specsByName.contains(""));
    EXPECT_FALSE(c.idsByName.contains(""));
}

TEST(CircuitItemsSpecTest, LibraryListsExactlyIdsTwoToThirtyThree) {
    const CircuitItemsSpec& c = catalogue();
    for (std::size_t id = 0; id < c.specs.size(); ++id) {
        const DesignItemSpec& spec = c.specs[id];
        // IDs 2 to 33 run from Resistor to LeadBatt. Ground and Wire lie before that range, and
        // Label, the blocks and the hierarchical kinds after it.
        EXPECT_EQ(spec.inLibrary, id >= 2 && id <= 33) << spec.typeName;
        // A listed kind has a folder and a label; an unlisted one neither.
        EXPECT_EQ(spec.inLibrary, !spec.category.empty()) << spec.typeName;
        EXPECT_EQ(spec.inLibrary, !spec.displayName.empty()) << spec.typeName;
    }
}

TEST(CircuitItemsSpecTest, FlagsAndSizeLimits) {
    const CircuitItemsSpec& c = catalogue();
    // These are the kinds whose table row has a ShowValue field. TimeToAnalog has a Gain but no
    // ShowValue, so it does not belong here.
    const std::set<std::string> valueKinds{"Resistor",  "Inductor",  "Capacitor", "Transformer",
                                           "VoltageDC", "CurrentDC", "Amplifier"};
    // The motors are the kinds that cannot be rotated.
    const std::set<std::string> fixedKinds{"DCMotor", "PMSM", "ACIM", "BLDCM"};
    for (const DesignItemSpec& spec : c.specs) {
        SCOPED_TRACE(spec.typeName);
        EXPECT_FALSE(spec.resizable);
        EXPECT_FALSE(spec.flippable);
        // The limits are zero even where the size is not: Resistor is 20 wide with a maximum width
        // of 0. Code that clamped to these numbers without looking at the resizable flag would
        // collapse the item.
        EXPECT_EQ(spec.minWidth, 0.0);
        EXPECT_EQ(spec.maxWidth, 0.0);
        EXPECT_EQ(spec.minHeight, 0.0);
        EXPECT_EQ(spec.maxHeight, 0.0);
        EXPECT_EQ(spec.rotatable, !fixedKinds.contains(spec.typeName));
        EXPECT_EQ(spec.nameHidden, spec.typeName == "Ground");
        EXPECT_EQ(spec.editable, spec.typeName != "Ground" && spec.typeName != "Wire");
        EXPECT_EQ(spec.valueShowable, valueKinds.contains(spec.typeName));
        if (spec.valueShowable) {
            // The value drawn beside the symbol is one of the kind's fields.
            bool found = false;
            for (const ItemFieldSpec& field : spec.fieldSpecs) {
                found = found || field.key == spec.valueField;
            }
            EXPECT_TRUE(found) << spec.valueField;
        } else {
            // A kind that cannot show a value must not name a field for it either.
            EXPECT_TRUE(spec.valueField.empty());
        }
    }
    EXPECT_EQ(c.specs[CircuitItemsSpec::Amplifier].valueField, "Gain");
    EXPECT_EQ(c.specs[CircuitItemsSpec::Transformer].valueField, "TurnsRatio");
}

TEST(CircuitItemsSpecTest, FieldsCarryTheirLabelsTypesAndUnits) {
    const CircuitItemsSpec& c = catalogue();
    const auto& resistor = c.specs[CircuitItemsSpec::Resistor].fieldSpecs;
    ASSERT_EQ(resistor.size(), 3u);
    // The order of the parts is label, key, type, unit, default. Name and Name look alike here;
    // the HierarchicalPin entry below, with label "Pin Name" and key "Name", shows which comes
    // first.
    EXPECT_EQ(resistor[0], (ItemFieldSpec{"Name", "Name", "ItemName", "", ""}));
    EXPECT_EQ(resistor[1], (ItemFieldSpec{"Show Value", "ShowValue", "BoolParameter", "", "false"}));
    EXPECT_EQ(resistor[2], (ItemFieldSpec{"Resistance", "Resistance", "Resistance", "(Ohm)", "1.0"}));

    // Defaults are compared as text, so "20e-3" must keep this spelling; "0.02" is the same number
    // but would fail.
    EXPECT_EQ(c.specs[CircuitItemsSpec::VoltageAC].fieldSpecs[2],
              (ItemFieldSpec{"Period", "Period", "SinePeriod", "(s)", "20e-3"}));
    EXPECT_EQ(c.specs[CircuitItemsSpec::AnalogOutput].fieldSpecs[0],
              (ItemFieldSpec{"Port", "Port", "AOPort", "", "-1"}));
    EXPECT_EQ(c.specs[CircuitItemsSpec::Label].fieldSpecs[0],
              (ItemFieldSpec{"Net", "Net", "LabelName", "", "NewLabel"}));
    EXPECT_EQ(c.specs[CircuitItemsSpec::HierarchicalPin].fieldSpecs[0],
              (ItemFieldSpec{"Pin Name", "Name", "ItemName", "", "NewPin"}));
    EXPECT_EQ(c.specs[CircuitItemsSpec::Block].fieldSpecs[1].label, "Verilog File");
    EXPECT_EQ(c.specs[CircuitItemsSpec::CBlock].fieldSpecs[1].label, "C File");

    // Units use U+2022 as the product dot.
    const auto& motor = c.specs[CircuitItemsSpec::DCMotor].fieldSpecs;
    // Indices follow the table row: Name is 0, Resistance 1, Inductance 2, Ke 3, Kt 4, J 5, B 6
    // and T 7.
    EXPECT_EQ(motor[3], (ItemFieldSpec{"Ke", "Ke", "Gain", "(V\u2022s/rad)", ""}));
    EXPECT_EQ(motor[5], (ItemFieldSpec{"Inertia (Motor+Load)", "J", "Inertia", "(Kg\u2022m^2)", ""}));
    EXPECT_EQ(motor[7], (ItemFieldSpec{"Load Torque", "T", "Torque", "(N\u2022m)", ""}));

    // Every field names its parameter type and has a caption.
    for (const DesignItemSpec& spec : c.specs) {
        for (const ItemFieldSpec& field : spec.fieldSpecs) {
            EXPECT_FALSE(field.label.empty()) << spec.typeName;
            EXPECT_FALSE(field.type.empty()) << spec.typeName << " " << field.key;
        }
    }
}

TEST(CircuitItemsSpecTest, DrawingsGivenInFull) {
    const CircuitItemsSpec& c = catalogue();
    // A line is given as x1, y1, x2, y2 with y growing downwards. The last one runs from the
    // centre up to (0, -5), where Ground has its pin.
    EXPECT_EQ(c.specs[CircuitItemsSpec::Ground].lines,
              (std::vector<DesignItemReprLine>{{-4, 0, 4, 0}, {-2, 2, 2, 2}, {-0.5, 4, 0.5, 4}, {0, 0, 0, -5}}));
    EXPECT_EQ(c.specs[CircuitItemsSpec::Resistor].lines[4], (DesignItemReprLine{-1, -2, 1, 2}));
    EXPECT_EQ(c.specs[CircuitItemsSpec::Resistor].circles[0], (DesignItemReprCircle{-7, -3, 0.3, 0, 360}));
    // A circle is given as centre x, centre y, radius, start angle and span in degrees. This one
    // starts at (0, 0), passes (2, -2) and ends at (0, -4), which is the right half of a circle.
    EXPECT_EQ(c.specs[CircuitItemsSpec::VoltageAC].circles[1], (DesignItemReprCircle{0, -2, 2, -90, 180}));
    EXPECT_EQ(c.specs[CircuitItemsSpec::OrGate].circles[2], (DesignItemReprCircle{-13.7, 0, 10, 330, 60}));
    EXPECT_EQ(c.specs[CircuitItemsSpec::XorGate].circles[3], (DesignItemReprCircle{-15.7, 0, 10, 330, 60}));
    EXPECT_EQ(c.specs[CircuitItemsSpec::Transformer].circles[6], (DesignItemReprCircle{-3, -8, 0.3, 0, 360}));

    // Flattens a kind's texts into "text@x,y " pieces, each with a trailing space, which is why
    // the expected strings end in one. Rotation and colour are left out of the result and
    // therefore checked inside. Those checks must stay non-fatal, since a fatal assertion cannot
    // be used in a function that returns a value.
    const auto textsOf = [&](CircuitItemsSpec::ID id) {
        std::string all;
        for (const DesignItemReprText& t : c.specs[id].texts) {
            EXPECT_EQ(t.rotation, 0.0);
            EXPECT_TRUE(t.color.empty());
            std::ostringstream one;
            one << t.text << '@' << t.x << ',' << t.y << ' ';
            all += one.str();
        }
        return all;
    };
    EXPECT_EQ(textsOf(CircuitItemsSpec::Latch), "S@-5,-4 R@-5,4 ");
    EXPECT_EQ(textsOf(CircuitItemsSpec::DCMotor), "+@-19,-5 -@-19,5 \u03c9@16,-7 \u03b8@16,0 x@16,7 ");
    EXPECT_EQ(textsOf(CircuitItemsSpec::PMSM), "A@-19,-7 B@-19,0 C@-19,7 \u03c9@16,-7 \u03b8@16,0 x@16,7 ");

    // The three-phase motors share one drawing, which differs from the DC motor's by its left leads only.
    const DesignItemSpec& pmsm = c.specs[CircuitItemsSpec::PMSM];
    for (CircuitItemsSpec::ID id : {CircuitItemsSpec::ACIM, CircuitItemsSpec::BLDCM}) {
        EXPECT_EQ(c.specs[id].lines, pmsm.lines);
        EXPECT_EQ(c.specs[id].circles, pmsm.circles);
        EXPECT_EQ(c.specs[id].texts, pmsm.texts);
    }
    EXPECT_EQ(pmsm.lines[3], (DesignItemReprLine{-25, -7, -20, -7}));
    EXPECT_EQ(c.specs[CircuitItemsSpec::DCMotor].lines[3], (DesignItemReprLine{-25, -5, -20, -5}));
    EXPECT_EQ(c.specs[CircuitItemsSpec::DCMotor].circles, pmsm.circles);

    EXPECT_EQ(c.specs[CircuitItemsSpec::Cell].lines, c.specs[CircuitItemsSpec::VoltageDC].lines);
    // These kinds hold a single line of zero length. It still counts as a line, so HierarchicalPin
    // does not skip the lead check in the next test, and its pin at (0, 0) passes because it meets
    // this line's end.
    for (CircuitItemsSpec::ID id : {CircuitItemsSpec::Block, CircuitItemsSpec::CBlock,
                                    CircuitItemsSpec::HierarchicalSheet, CircuitItemsSpec::HierarchicalPin}) {
        EXPECT_EQ(c.specs[id].lines, (std::vector<DesignItemReprLine>{{0, 0, 0, 0}}));
    }
}

TEST(CircuitItemsSpecTest, DrawingsStayInTheirBoxAndLeadsEndOnPins) {
    const CircuitItemsSpec& c = catalogue();
    // Absorbs rounding from the sine and cosine below, so that an arc just touching the edge still
    // counts as inside.
    constexpr double eps = 1e-9;
    for (const DesignItemSpec& spec : c.specs) {
        SCOPED_TRACE(spec.typeName);
        // Coordinates are relative to the item's centre, so the box reaches half the size each
        // way: a 20 by 10 item allows x from -10 to 10 and y from -5 to 5.
        const double hw = spec.width / 2 + eps;
        const double hh = spec.height / 2 + eps;
        const auto inside = [&](double x, double y) { return std::abs(x) <= hw && std::abs(y) <= hh; };
        // The meter is 10 high, so its box ends at y = 5, yet its third pin is at (0, 10). That
        // lead and that pin are the two exceptions made below.
        const bool isMeter = spec.typeName == "CurrentMeasurement";

        for (const DesignItemReprLine& l : spec.lines) {
            // The meter's measurement lead runs down to its pin below the box.
            if (isMeter && l.x1 == 0 && l.x2 == 0 && l.y2 == 10) {
                continue;
            }
            EXPECT_TRUE(inside(l.x1, l.y1) && inside(l.x2, l.y2)) << l.x1 << "," << l.y1 << " " << l.x2 << "," << l.y2;
        }
        for (const DesignItemReprCircle& a : spec.circles) {
            // Tests 37 points along the arc, both ends included, and not the full circle. OrGate's
            // arc is centred at x = -13.7, outside the box, but its span from 330 to 390 degrees
            // only covers x from about -5.04 to -3.7, which is inside.
            for (int step = 0; step <= 36; ++step) {
                const double angle = (a.startAngle + a.spanAngle * step / 36.0) * std::numbers::pi / 180.0;
                // Counter-clockwise on screen with y down.
                EXPECT_TRUE(inside(a.x + a.radius * std::cos(angle), a.y - a.radius * std::sin(angle)))
                    << a.x << "," << a.y << " r" << a.radius;
            }
        }
        for (const DesignItemPad& pad : spec.pads) {
            EXPECT_TRUE(pad.name.empty());
            EXPECT_TRUE(pad.type == PIN_ANALOG || pad.type == PIN_DIGITAL_INPUT || pad.type == PIN_DIGITAL_OUTPUT ||
                        pad.type == PIN_CONNECTION);
            // Only the box check is waived for the meter's lower pin; it still has to sit on a
            // lead.
            if (!isMeter || pad.y != 10) {
                EXPECT_TRUE(inside(pad.x, pad.y)) << pad.x << "," << pad.y;
            }
            if (spec.lines.empty()) {
                continue; // the label's painter draws its own shape
            }
            bool onLead = false;
            for (const DesignItemReprLine& l : spec.lines) {
                // Either end of a line may meet the pin, and the match is exact, without the
                // tolerance used above. A pin on the middle of a line does not count.
                onLead = onLead || (l.x1 == pad.x && l.y1 == pad.y) || (l.x2 == pad.x && l.y2 == pad.y);
            }
            EXPECT_TRUE(onLead) << "pin at " << pad.x << "," << pad.y;
        }
    }
}

// Builds two separate catalogues instead of using the shared one. The specsByName maps hold
// pointers, which differ between instances, so they are not compared with each other; the second
// map is checked to point into its own entries and not into the first catalogue's.
TEST(CircuitItemsSpecTest, TwoCataloguesAreEqualEntryByEntry) {
    const CircuitItemsSpec first;
    const CircuitItemsSpec second;
    EXPECT_EQ(first.specs, second.specs);
    EXPECT_EQ(first.idsByName, second.idsByName);
    for (const auto& [name, spec] : second.specsByName) {
        EXPECT_EQ(spec, &second.specs[second.idsByName.at(name)]);
    }
}

TEST(CircuitItemsSpecTest, LookingUpAnUnknownNameLeavesTheCatalogueUnchanged) {
    const CircuitItemsSpec& c = catalogue();
    // The decltype of a member access gives the type the member was declared with and ignores that
    // c is a const reference. The check therefore holds for the maps themselves, even when reached
    // through a catalogue that is not const.
    static_assert(!Subscriptable<decltype(c.idsByName)>, "an absent name must not be insertable");
    static_assert(!Subscriptable<decltype(c.specsByName)>, "an absent name must not be insertable");

    // A truncated name, an empty one, a different case and a trailing space: lookups match the
    // exact name, and a miss gives a null pointer or an empty optional.
    for (const char* name : {"Resisto", "", "resistor", "Resistor "}) {
        EXPECT_EQ(c.findSpec(name), nullptr) << name;
        EXPECT_FALSE(c.findId(name).has_value()) << name;
    }
    // Repeats the sizes after the failed lookups, to show that none of them left an entry behind.
    EXPECT_EQ(c.idsByName.size(), 39u);
    EXPECT_EQ(c.specsByName.size(), 39u);
    EXPECT_FALSE(c.idsByName.contains("Resisto"));

    EXPECT_EQ(c.findSpec("Latch"), &c.specs[CircuitItemsSpec::Latch]);
    // An empty optional never equals a value, so this checks both that the name was found and that
    // the ID is right.
    EXPECT_EQ(c.findId("Latch"), CircuitItemsSpec::Latch);
}
