/*
 * Builds the catalogue entries of the digital parts, the unit's input and output ports, and the
 * label, block and sheet kinds. Each builder returns a fresh DesignItemSpec holding pads, line and
 * arc geometry and editable fields, and addDigitalAndConnectionKinds stores the results by ID in a
 * vector its caller has sized. Coordinates have their origin inside the item, with negative y
 * towards the top. CircuitItemFactory::updateItemSpec later reworks the label, block and sheet
 * kinds, which it recognises by type name, so those names must match on both sides.
 */
#include "model/catalogue/CircuitKindParts.h"

namespace circuit_kinds {

namespace {

// --- digital --------------------------------------------------------------------------------------------------

DesignItemSpec pwm() {
    DesignItemSpec s = kind("PWM", "PWM", "PWM", "Digital", 20, 20);
    s.pads = {pad(10, 0, PIN_ANALOG)};
    s.lines = frame();
    // The lead spans x = 9 to the pad at x = 10, half the width of 20, so it has to move with the
    // pad.
    append(s.lines, {{9, 0, 10, 0}});
    // Two equal pulses, at the top (y = -4) from x = -5 to -1 and from 1 to 5. Each segment starts
    // where the previous one ends, which keeps the trace unbroken.
    append(s.lines, {{-7, 4, -5, 4},
                     {-5, 4, -5, -4},
                     {-5, -4, -1, -4},
                     {-1, -4, -1, 4},
                     {-1, 4, 1, 4},
                     {1, 4, 1, -4},
                     {1, -4, 5, -4},
                     {5, -4, 5, 4},
                     {5, 4, 7, 4}});
    s.fieldSpecs = fields({nameField(),
                           {"Duty Cycle", "DutyCycle", "DutyCycle", "(unitary)", "0.5"},
                           {"Period", "Period", "Time", "(s)", "0.001"},
                           {"Phase", "Phase", "Time", "(s)", "0.0"}});
    return s;
}

DesignItemSpec pwmModulator() {
    DesignItemSpec s = kind("PWMModulator", "PWMMod", "PWM Modulator", "Digital", 20, 20);
    s.pads = twoTerminals();
    s.lines = frame();
    append(s.lines, {{-10, 0, -9, 0}, {9, 0, 10, 0}});
    // pulses of growing width
    append(s.lines, {{-7, 4, -6, 4},
                     {-6, 4, -6, -4},
                     {-6, -4, -4, -4},
                     {-4, -4, -4, 4},
                     {-4, 4, -2, 4},
                     {-2, 4, -2, -4},
                     {-2, -4, 3, -4},
                     {3, -4, 3, 4},
                     {3, 4, 7, 4}});
    s.fieldSpecs = fields({nameField(),
                           {"Reference", "Reference", "Voltage", "(V)", "1.0"},
                           {"Period", "Period", "Time", "(s)", "0.001"},
                           {"Phase", "Phase", "Time", "(s)", "0.0"}});
    return s;
}

// Two digital inputs at y = +-3 and a digital output.
std::vector<DesignItemPad> gatePads() {
    return {pad(-10, -3, PIN_DIGITAL_INPUT), pad(-10, 3, PIN_DIGITAL_INPUT), pad(10, 0, PIN_DIGITAL_OUTPUT)};
}

DesignItemSpec andGate() {
    DesignItemSpec s = kind("AndGate", "And", "And Gate", "Digital", 20, 20);
    s.pads = gatePads();
    // The body is open on the right: its top and bottom edges stop at x = 0, where the arc takes
    // over.
    s.lines = {{-5, -5, -5, 5}, {-5, -5, 0, -5}, {-5, 5, 0, 5}, {-10, -3, -5, -3}, {-10, 3, -5, 3}, {5, 0, 10, 0}};
    // An arc is centre x, centre y, radius, start angle and span in degrees. Angle 0 points right
    // and 90 points to negative y, so -90 with a span of 180 is the right half, from (0, 5) round
    // to (0, -5).
    s.circles = {{0, 0, 5, -90, 180}};
    s.fieldSpecs = fields({nameField()});
    return s;
}

DesignItemSpec orGate() {
    DesignItemSpec s = kind("OrGate", "Or", "Or Gate", "Digital", 20, 20);
    s.pads = gatePads();
    // The input leads end at x = -4.2 because the curved back passes there: at y = 3 its arc lies
    // at -13.7 + sqrt(100 - 9), about -4.16.
    s.lines = {{-10, -3, -4.2, -3}, {-10, 3, -4.2, 3}, {5.5, 0, 10, 0}, {-3, -5, -5, -5}, {-3, 5, -5, 5}};
    // The first two arcs are the upper and lower flanks. The upper one, centred at (-3, 5), runs
    // from 90 degrees at (-3, -5) to 30 degrees at about (5.66, 0), where the lower one meets it.
    // The third is the back, crossing y = -5 and 5 at about x = -5.04, where the short edges end.
    s.circles = {{-3, 5, 10, 30, 60}, {-3, -5, 10, 270, 60}, {-13.7, 0, 10, 330, 60}};
    s.fieldSpecs = fields({nameField()});
    return s;
}

DesignItemSpec xorGate() {
    DesignItemSpec s = kind("XorGate", "Xor", "Xor Gate", "Digital", 20, 20);
    s.pads = gatePads();
    // The leads stop 2 units earlier than those of the or gate, at the extra arc behind the body.
    s.lines = {{-10, -3, -6.2, -3}, {-10, 3, -6.2, 3}, {5.5, 0, 10, 0}, {-3, -5, -5, -5}, {-3, 5, -5, 5}};
    // The fourth arc is the back arc shifted left by 2, from a centre x of -13.7 to -15.7.
    s.circles = {{-3, 5, 10, 30, 60}, {-3, -5, 10, 270, 60}, {-13.7, 0, 10, 330, 60}, {-15.7, 0, 10, 330, 60}};
    s.fieldSpecs = fields({nameField()});
    return s;
}

DesignItemSpec notGate() {
    DesignItemSpec s = kind("NotGate", "Not", "Not Gate", "Digital", 20, 20);
    s.pads = {pad(-10, 0, PIN_DIGITAL_INPUT), pad(10, 0, PIN_DIGITAL_OUTPUT)};
    s.lines = {{-5, -5, -5, 5}, {-5, -5, 5, 0}, {-5, 5, 5, 0}, {-10, 0, -5, 0}, {7, 0, 10, 0}};
    // The inversion circle fills x = 5 to 7, between the triangle's tip and the start of the
    // output lead.
    s.circles = {{6, 0, 1, 0, 360}};
    s.fieldSpecs = fields({nameField()});
    return s;
}

DesignItemSpec latch() {
    DesignItemSpec s = kind("Latch", "Latch", "Latch", "Digital", 20, 20);
    s.pads = {pad(-10, -4, PIN_DIGITAL_INPUT), pad(-10, 4, PIN_DIGITAL_INPUT), pad(10, 0, PIN_DIGITAL_OUTPUT)};
    s.lines = {{-10, -4, -5.5, -4}, {-10, 4, -5.5, 4},   {5.5, 0, 10, 0},  {-5.5, 8, -5.5, -8},
               {-5.5, 8, 5.5, 8},   {-5.5, -8, 5.5, -8}, {5.5, 8, 5.5, -8}};
    // The letters share the y of their pads, so S marks the first pad and R the second. Swapping
    // pads means swapping these too.
    s.texts = {text(-5, -4, "S"), text(-5, 4, "R")};
    s.fieldSpecs = fields({nameField()});
    return s;
}

// --- ports of the unit ----------------------------------------------------------------------------------------

// An arrow-shaped outline from x = -6.5 to 6.5 with a notched back, pointing right towards the pin, and its lead.
Lines inputPortLines() {
    return {{-6.5, -3, 3.5, -3}, {3.5, -3, 6.5, 0},   {6.5, 0, 3.5, 3}, {3.5, 3, -6.5, 3},
            {-6.5, 3, -3.5, 0},  {-3.5, 0, -6.5, -3}, {6.5, 0, 10, 0}};
}

// The same outline pointing left, away from the pin, and its lead from the notch.
Lines outputPortLines() {
    return {{6.5, -3, -3.5, -3}, {-3.5, -3, -6.5, 0}, {-6.5, 0, -3.5, 3}, {-3.5, 3, 6.5, 3},
            {6.5, 3, 3.5, 0},    {3.5, 0, 6.5, -3},   {3.5, 0, 10, 0}};
}

Circles portSine() {
    // An upper half circle from x = -2 to 0 and a lower one from 0 to 2, joining at the origin as
    // one period of a wave.
    return {{-1, 0, 1, 0, 180}, {1, 0, 1, 180, 180}};
}

Lines portPulse() {
    return {{-3, 1.5, -1, 1.5}, {-1, 1.5, -1, -1.5}, {-1, -1.5, 1, -1.5}, {1, -1.5, 1, 1.5}, {1, 1.5, 3, 1.5}};
}

std::vector<ItemFieldSpec> analogPortFields(const char* portType) {
    // Ports carry no name field; the port type passed in is what tells an input's field list from
    // an output's.
    return fields({{"Port", "Port", portType, "", "-1"},
                   {"Gain", "Gain", "Gain", "(u)", "1.0"},
                   {"Offset", "Offset", "Offset", "(u)", "0.0"}});
}

DesignItemSpec analogInput() {
    DesignItemSpec s = kind("AnalogInput", "AIn", "Analog Input", "IO", 20, 10);
    s.pads = {pad(10, 0, PIN_ANALOG)};
    s.lines = inputPortLines();
    s.circles = portSine();
    s.fieldSpecs = analogPortFields("AIPort");
    return s;
}

DesignItemSpec analogOutput() {
    DesignItemSpec s = kind("AnalogOutput", "AOut", "Analog Output", "IO", 20, 10);
    s.pads = {pad(10, 0, PIN_ANALOG)};
    s.lines = outputPortLines();
    s.circles = portSine();
    s.fieldSpecs = analogPortFields("AOPort");
    return s;
}

DesignItemSpec digitalInput() {
    DesignItemSpec s = kind("DigitalInput", "DIn", "Digital Input", "IO", 20, 10);
    s.pads = {pad(10, 0, PIN_DIGITAL_INPUT)};
    s.lines = inputPortLines();
    append(s.lines, portPulse());
    s.fieldSpecs = fields({{"Port", "Port", "DIPort", "", "-1"}});
    return s;
}

DesignItemSpec digitalOutput() {
    DesignItemSpec s = kind("DigitalOutput", "DOut", "Digital Output", "IO", 20, 10);
    s.pads = {pad(10, 0, PIN_DIGITAL_OUTPUT)};
    s.lines = outputPortLines();
    append(s.lines, portPulse());
    s.fieldSpecs = fields({{"Port", "Port", "DOPort", "", "-1"}});
    return s;
}

// --- connections and hierarchy --------------------------------------------------------------------------------

DesignItemSpec label() {
    // Its painter draws the label's shape.
    DesignItemSpec s = kind("Label", "Label", "", "", 20, 8);
    // The pin sits at the origin, not on an edge. No lines are set here, and updateItemSpec clears
    // them for this kind anyway.
    s.pads = {pad(0, 0, PIN_CONNECTION)};
    s.fieldSpecs = fields({{"Net", "Net", "LabelName", "", "NewLabel"}});
    return s;
}

// Kinds whose pins and drawing are derived per instance start with one zero-length line, which the derivation
// removes.
DesignItemSpec derivedKind(std::string typeName, double width, double height) {
    // Copied before typeName is moved from in the next call; reading it afterwards would give an
    // unspecified string.
    std::string shortName = typeName;
    DesignItemSpec s = kind(std::move(typeName), std::move(shortName), "", "", width, height);
    s.lines = {{0, 0, 0, 0}};
    return s;
}

DesignItemSpec block() {
    // These sizes hold only until the ports are read: a reading, good or failed, sets the width to
    // 64 and the height to at least 32.
    DesignItemSpec s = derivedKind("Block", 64, 30);
    // FileName is the attribute that blockSourcePath resolves against the project, so renaming it
    // here alone would cut the block off from its source.
    s.fieldSpecs = fields({nameField(), {"Verilog File", "FileName", "FileName", "", ""}});
    return s;
}

DesignItemSpec cBlock() {
    DesignItemSpec s = derivedKind("CBlock", 64, 30);
    s.fieldSpecs = fields({nameField(), {"C File", "FileName", "FileName", "", ""}});
    return s;
}

DesignItemSpec hierarchicalSheet() {
    // updateSheetSpec sets no width, so its pins land at x = -32 and 32 because of the 64 given
    // here. For a sheet without pins it leaves the height alone too.
    DesignItemSpec s = derivedKind("HierarchicalSheet", 64, 30);
    s.fieldSpecs = fields({nameField(), {"Sheet", "HierarchicalSheet", "HierarchicalSheet", "", ""}});
    return s;
}

DesignItemSpec hierarchicalPin() {
    DesignItemSpec s = derivedKind("HierarchicalPin", 20, 8);
    // Unlike the other derived kinds, this one keeps its pad: updateItemSpec only clears its
    // lines.
    s.pads = {pad(0, 0, PIN_CONNECTION)};
    s.fieldSpecs = fields({{"Pin Name", "Name", "ItemName", "", "NewPin"}});
    return s;
}

} // namespace

// The vector must already reach past the highest ID used here, because operator[] does not grow
// it. The ID has to be the index, as CircuitItemFactory::createItem picks an entry by number.
void addDigitalAndConnectionKinds(std::vector<DesignItemSpec>& kinds) {
    using Id = CircuitItemsSpec::ID;
    kinds[Id::PWM] = pwm();
    kinds[Id::PWMModulator] = pwmModulator();
    kinds[Id::AndGate] = andGate();
    kinds[Id::OrGate] = orGate();
    kinds[Id::XorGate] = xorGate();
    kinds[Id::NotGate] = notGate();
    kinds[Id::Latch] = latch();
    kinds[Id::AnalogInput] = analogInput();
    kinds[Id::AnalogOutput] = analogOutput();
    kinds[Id::DigitalInput] = digitalInput();
    kinds[Id::DigitalOutput] = digitalOutput();
    kinds[Id::Label] = label();
    kinds[Id::Block] = block();
    kinds[Id::CBlock] = cBlock();
    kinds[Id::HierarchicalSheet] = hierarchicalSheet();
    kinds[Id::HierarchicalPin] = hierarchicalPin();
}

} // namespace circuit_kinds
