/*
 * Describes the electrical kinds of the circuit catalogue as data: a function per kind builds its
 * entry with pads, drawing and editable fields, and addAnalogKinds stores the entries at their
 * IDs. Coordinates are relative to the symbol's centre, with y growing downwards. Pads stand in
 * pin order, so reordering them renumbers the pins. Drawing and pads are separate lists that
 * nothing checks against each other: a lead has to end exactly where its pad lies. Shapes and
 * fields that several kinds share come from helpers, and a change to one of those reaches each
 * kind that uses it.
 */
#include "model/catalogue/CircuitKindParts.h"

namespace circuit_kinds {

namespace {

// --- passive parts and sources --------------------------------------------------------------------------------

DesignItemSpec ground() {
    DesignItemSpec s = kind("Ground", "Ground", "", "", 10, 10);
    s.pads = {pad(0, -5, PIN_ANALOG)};
    // Three bars of width 8, 4 and 1, one below the other, and a lead going up from the widest to
    // the pad at (0, -5).
    s.lines = {{-4, 0, 4, 0}, {-2, 2, 2, 2}, {-0.5, 4, 0.5, 4}, {0, 0, 0, -5}};
    s.nameHidden = true;
    s.editable = false;
    return s;
}

DesignItemSpec wire() {
    // Its pins, line and size come from each wire's length.
    DesignItemSpec s = kind("Wire", "Wire", "", "", 0, 0);
    // The pads and lines stay empty and the size zero here, so code that reads this entry must not
    // expect a pad to be present.
    s.editable = false;
    return s;
}

DesignItemSpec resistor() {
    DesignItemSpec s = kind("Resistor", "R", "Resistor", "Passive", 20, 10);
    s.pads = twoTerminals();
    // The zigzag is one unbroken path from (-6, 0) to (6, 0): each line starts where the one
    // before it ends, so a moved corner has to be changed in two lines.
    s.lines = {{-10, 0, -6, 0}, {-6, 0, -5, -2}, {-5, -2, -3, 2}, {-3, 2, -1, -2}, {-1, -2, 1, 2},
               {1, 2, 3, -2},   {3, -2, 5, 2},   {5, 2, 6, 0},    {6, 0, 10, 0}};
    s.circles = {dot(-7, -3)};
    // The texts of a field are its label, key, type, unit and default, in that order.
    s.fieldSpecs = fields({nameField(), showValueField(), {"Resistance", "Resistance", "Resistance", "(Ohm)", "1.0"}});
    // Names the field by its key. In this file the "Show Value" field and this call go together: a
    // kind has both or neither.
    showsValueOf(s, "Resistance");
    return s;
}

DesignItemSpec inductor() {
    DesignItemSpec s = kind("Inductor", "L", "Inductor", "Passive", 20, 10);
    s.pads = twoTerminals();
    s.lines = {{-10, 0, -6, 0}, {10, 0, 6, 0}, {-6, -2, -6, 0}, {-2, -2, -2, 0}, {2, -2, 2, 0}, {6, -2, 6, 0}};
    // Three half circles of radius 2, centred at x = -4, 0 and 4, span -6 to 6 and meet at -2 and
    // 2. The four short lines above join those ends, at y = -2, to the level of the leads.
    s.circles = {{-4, -2, 2, 0, 180}, {0, -2, 2, 0, 180}, {4, -2, 2, 0, 180}, dot(-7, -3)};
    s.fieldSpecs = fields({nameField(), showValueField(), {"Inductance", "Inductance", "Inductance", "(H)", "0.001"}});
    showsValueOf(s, "Inductance");
    return s;
}

DesignItemSpec capacitor() {
    DesignItemSpec s = kind("Capacitor", "C", "Capacitor", "Passive", 20, 10);
    s.pads = twoTerminals();
    // The leads stop at the plates, x = -1.5 and 1.5, which leaves a gap 3 units wide.
    s.lines = {{-10, 0, -1.5, 0}, {1.5, 0, 10, 0}, {-1.5, -3, -1.5, 3}, {1.5, -3, 1.5, 3}};
    s.circles = {dot(-7, -3)};
    s.fieldSpecs =
        fields({nameField(), showValueField(), {"Capacitance", "Capacitance", "Capacitance", "(F)", "0.001"}});
    showsValueOf(s, "Capacitance");
    return s;
}

DesignItemSpec transformer() {
    DesignItemSpec s = kind("Transformer", "T", "Transformer", "Passive", 20, 30);
    // Pins 0 and 1 are the upper and lower end of the left coil, pins 2 and 3 those of the right
    // coil. The two dots in the drawing sit by the upper ends, pins 0 and 2.
    s.pads = {pad(-10, -10, PIN_ANALOG), pad(-10, 10, PIN_ANALOG), pad(10, -10, PIN_ANALOG), pad(10, 10, PIN_ANALOG)};
    s.lines = {
        // the core
        {-1, -6, -1, 6},
        {1, -6, 1, 6},
        // stubs at the ends of the coils' half circles
        {-6, -6, -4, -6},
        {-6, -2, -4, -2},
        {-6, 2, -4, 2},
        {-6, 6, -4, 6},
        {6, -6, 4, -6},
        {6, -2, 4, -2},
        {6, 2, 4, 2},
        {6, 6, 4, 6},
        // the coils' ends joined to the corner pins
        {-10, -10, -6, -10},
        {-6, -10, -6, -6},
        {-10, 10, -6, 10},
        {-6, 10, -6, 6},
        {10, -10, 6, -10},
        {6, -10, 6, -6},
        {10, 10, 6, 10},
        {6, 10, 6, 6},
    };
    // The last two numbers of an arc are its start angle and its span, not its end: -90 with 180
    // runs through 0 to 90, the right half, and 90 with 180 runs through 180 to 270, the left
    // half.
    s.circles = {
        // the left coil bulges right, the right coil left, both towards the core
        {-4, -4, 2, -90, 180}, {-4, 0, 2, -90, 180}, {-4, 4, 2, -90, 180}, {4, -4, 2, 90, 180},
        {4, 0, 2, 90, 180},    {4, 4, 2, 90, 180},   dot(-3, -8),          dot(3, -8),
    };
    s.fieldSpecs = fields({nameField(), showValueField(), {"Turns Ratio", "TurnsRatio", "TurnsRatio", "", "1.0"}});
    // Takes the key "TurnsRatio", not the label "Turns Ratio", which has a space.
    showsValueOf(s, "TurnsRatio");
    return s;
}

// Leads to x = +-3, a triangle pointing right and the bar at its apex.
Lines diodeLines() {
    // Used by both the diode and the thyristor. Each call returns a new list, so the gate lines
    // the thyristor appends do not show up in the diode.
    return {{-10, 0, -3, 0}, {3, 0, 10, 0}, {-3, -3, -3, 3}, {-3, -3, 3, 0}, {-3, 3, 3, 0}, {3, -3, 3, 3}};
}

DesignItemSpec diode() {
    DesignItemSpec s = kind("Diode", "D", "Diode", "Switches", 20, 10);
    s.pads = twoTerminals();
    s.lines = diodeLines();
    s.fieldSpecs = fields({nameField()});
    return s;
}

// Short plate at x = -1.5, long plate at x = 1.5.
Lines cellLines() {
    // Used by the DC voltage source and the battery cell. The long plate, the positive one in the
    // usual battery symbol, is on the side of pin 1.
    return {{-10, 0, -1.5, 0}, {1.5, 0, 10, 0}, {-1.5, -2, -1.5, 2}, {1.5, -5, 1.5, 5}};
}

DesignItemSpec voltageDC() {
    DesignItemSpec s = kind("VoltageDC", "Vdc", "DC Voltage", "Sources", 20, 10);
    s.pads = twoTerminals();
    s.lines = cellLines();
    s.fieldSpecs = fields({nameField(), showValueField(), {"Voltage", "Voltage", "Voltage", "(V)", "1.0"}});
    showsValueOf(s, "Voltage");
    return s;
}

DesignItemSpec voltageAC() {
    DesignItemSpec s = kind("VoltageAC", "Vac", "AC Voltage", "Sources", 20, 10);
    s.pads = twoTerminals();
    s.lines = {{-10, 0, -5, 0}, {5, 0, 10, 0}};
    // Inside the circle of radius 5, the right half of a circle at (0, -2) and the left half of
    // one at (0, 2) meet in the centre and form an S from y = -4 to 4, a sine period standing on
    // end.
    s.circles = {{0, 0, 5, 0, 360}, {0, -2, 2, -90, 180}, {0, 2, 2, 90, 180}, dot(-7, -3)};
    // The default period of 20e-3 s corresponds to 50 Hz. No single value is shown beside this
    // symbol, so there is no "Show Value" field.
    s.fieldSpecs = fields({nameField(),
                           {"Amplitude", "Amplitude", "Voltage", "(V)", "1.0"},
                           {"Period", "Period", "SinePeriod", "(s)", "20e-3"},
                           {"Phase", "Phase", "PhaseShift", "(deg)", "0.0"}});
    return s;
}

DesignItemSpec currentDC() {
    DesignItemSpec s = kind("CurrentDC", "Idc", "DC Current", "Sources", 20, 10);
    s.pads = twoTerminals();
    // The arrow runs from x = -3 to 3 and points from pin 0 to pin 1.
    s.lines = {{-10, 0, -5, 0}, {5, 0, 10, 0}, {-3, 0, 3, 0}, {3, 0, 1, -2}, {3, 0, 1, 2}};
    s.circles = {{0, 0, 5, 0, 360}};
    s.fieldSpecs = fields({nameField(), showValueField(), {"Current", "Current", "Current", "(A)", "1.0"}});
    showsValueOf(s, "Current");
    return s;
}

// --- switches -------------------------------------------------------------------------------------------------

DesignItemSpec switchKind() {
    // The function cannot be called `switch` like its neighbours are called after their kinds, as
    // that is a C++ keyword.
    DesignItemSpec s = kind("Switch", "Sw", "Switch", "Switches", 20, 20);
    s.pads = {pad(-10, 0, PIN_ANALOG), pad(10, 0, PIN_ANALOG), pad(0, 10, PIN_DIGITAL_INPUT)};
    // The blade goes from (-5, 0) to (5, 5) and ends off the right lead, so the switch is drawn
    // open. The control lead starts at the blade's midpoint, (0, 2.5), and goes down to the
    // digital pad.
    s.lines = {{-10, 0, -5, 0}, {5, 0, 10, 0}, {-5, 0, 5, 5}, {0, 2.5, 0, 10}};
    s.fieldSpecs = fields({nameField()});
    return s;
}

DesignItemSpec thyristor() {
    DesignItemSpec s = kind("Thyristor", "Thy", "Thyristor", "Switches", 20, 20);
    // The gate pad is at x = 5, not in the middle as on the switch and the mosfet: the gate lead
    // leaves the bar at (3, 2), goes right to x = 5 and then down.
    s.pads = {pad(-10, 0, PIN_ANALOG), pad(10, 0, PIN_ANALOG), pad(5, 10, PIN_DIGITAL_INPUT)};
    s.lines = diodeLines();
    append(s.lines, {{3, 2, 5, 2}, {5, 2, 5, 10}});
    s.fieldSpecs = fields({nameField()});
    return s;
}

DesignItemSpec mosfet() {
    DesignItemSpec s = kind("Mosfet", "Q", "Mosfet", "Switches", 20, 20);
    // Pin 0 is the drain and pin 1 the source, the side that bears the arrow in the drawing. Pin 2
    // is the gate and takes a digital signal, while the other two are analog.
    s.pads = {pad(-10, 0, PIN_ANALOG), pad(10, 0, PIN_ANALOG), pad(0, 10, PIN_DIGITAL_INPUT)};
    s.lines = {
        // channel, gate plate and gate lead
        {-7, 4, 7, 4},
        {-7, 6, 7, 6},
        {0, 6, 0, 10},
        // drain and source leads, with the arrow towards the channel on the source side
        {-10, 0, -7, 0},
        {-7, 0, -7, 4},
        {10, 0, 7, 0},
        {7, 0, 7, 4},
        {7, 4, 6, 2},
        {7, 4, 8, 2},
        // body diode between (-7, -5) and (7, -5), conducting from source to drain
        {-7, 0, -7, -5},
        {7, 0, 7, -5},
        {-7, -5, -2, -5},
        {2, -5, 7, -5},
        {2, -7, 2, -3},
        {2, -7, -2, -5},
        {2, -3, -2, -5},
        {-2, -7, -2, -3},
    };
    s.fieldSpecs = fields({nameField()});
    return s;
}

// --- signal processing ----------------------------------------------------------------------------------------

// Triangle, input leads at y = +-3, output lead, plus and minus signs.
Lines amplifierLines() {
    // Used by the amplifier and the comparator. The plus sign is at y = -3 and the minus sign at y
    // = 3, so the pads of both kinds must list the upper input first for pin 0 to be the plus
    // input.
    return {{-6, -6, -6, 6}, {-6, -6, 6, 0},   {-6, 6, 6, 0},    {-10, -3, -6, -3}, {-10, 3, -6, 3},
            {6, 0, 10, 0},   {-5, -3, -3, -3}, {-4, -4, -4, -2}, {-5, 3, -3, 3}};
}

DesignItemSpec amplifier() {
    DesignItemSpec s = kind("Amplifier", "A", "Differential Amplifier", "Signal Processing", 20, 20);
    s.pads = {pad(-10, -3, PIN_ANALOG), pad(-10, 3, PIN_ANALOG), pad(10, 0, PIN_ANALOG)};
    s.lines = amplifierLines();
    s.fieldSpecs = fields({nameField(),
                           showValueField(),
                           {"Gain", "Gain", "Gain", "(u)", "1.0"},
                           {"Offset", "Offset", "Offset", "(u)", "0.0"}});
    showsValueOf(s, "Gain");
    return s;
}

DesignItemSpec analogComparator() {
    DesignItemSpec s = kind("AnalogComparator", "Acomp", "Analog Comparator", "Signal Processing", 20, 20);
    // Same places as the amplifier's pads, but the output is digital; the pad's type is what tells
    // the two kinds' outputs apart.
    s.pads = {pad(-10, -3, PIN_ANALOG), pad(-10, 3, PIN_ANALOG), pad(10, 0, PIN_DIGITAL_OUTPUT)};
    s.lines = amplifierLines();
    // A small step inside the triangle, rising from y = 1 to y = -1 at x = 0.
    append(s.lines, {{-1, 1, 0, 1}, {0, 1, 0, -1}, {0, -1, 1, -1}});
    s.fieldSpecs = fields({nameField()});
    return s;
}

DesignItemSpec timeToAnalog() {
    DesignItemSpec s = kind("TimeToAnalog", "T2A", "Time to Voltage", "Signal Processing", 20, 20);
    s.pads = twoTerminals();
    // The leads are one unit long because the frame already reaches from -9 to 9.
    s.lines = {{-10, 0, -9, 0}, {9, 0, 10, 0}};
    append(s.lines, frame());
    append(s.lines, {{-9, -9, 9, 9}});
    // a pulse train below the diagonal
    append(s.lines, {{-8, 7, -6, 7},
                     {-6, 7, -6, 4},
                     {-6, 4, -4, 4},
                     {-4, 4, -4, 7},
                     {-4, 7, -2, 7},
                     {-2, 7, -2, 4},
                     {-2, 4, 0, 4},
                     {0, 4, 0, 7}});
    // one sine period above it
    s.circles = {{2, -4, 2, 0, 180}, {6, -4, 2, 180, 180}};
    // Gain and offset are both editable, but neither is named as the value to show.
    s.fieldSpecs =
        fields({nameField(), {"Gain", "Gain", "Gain", "(u)", "1.0"}, {"Offset", "Offset", "Offset", "(V)", "0.0"}});
    return s;
}

DesignItemSpec currentMeasurement() {
    DesignItemSpec s = kind("CurrentMeasurement", "AmpMeter", "Current Meter", "Signal Processing", 20, 10);
    // The measurement pin lies below the box.
    s.pads = {pad(-10, 0, PIN_ANALOG), pad(10, 0, PIN_ANALOG), pad(0, 10, PIN_ANALOG)};
    // The leads stop at x = -5 and 5 and the measurement lead starts at (0, 5): these are points
    // on the circle of radius 5 set below, so its radius cannot change alone.
    s.lines = {
        {-10, 0, -5, 0},
        {5, 0, 10, 0},
        // arrow heads on both sides of the letter
        {-4, -1, -3, 0},
        {-4, 1, -3, 0},
        {3, -1, 4, 0},
        {3, 1, 4, 0},
        // the letter A
        {-1.5, 2, 0, -2},
        {0, -2, 1.5, 2},
        {-0.75, 0.5, 0.75, 0.5},
        {0, 5, 0, 10},
    };
    s.circles = {{0, 0, 5, 0, 360}};
    s.fieldSpecs = fields({nameField()});
    return s;
}

// --- motors ---------------------------------------------------------------------------------------------------

FieldText inertiaField() {
    // The three mechanical fields, this one and the two after it, are part of every motor's field
    // list, so their keys are the same for all four motor kinds. FieldText holds bare pointers,
    // which is fine for string literals as they last as long as the program.
    return {"Inertia (Motor+Load)", "J", "Inertia", "(Kg•m^2)", ""};
}
FieldText frictionField() {
    return {"Friction", "B", "Friction", "(N•m•s/rad)", ""};
}
FieldText loadTorqueField() {
    return {"Load Torque", "T", "Torque", "(N•m)", ""};
}

// The motor body: frame, the three outputs on the right, the rotor circles and the outputs' letters. The left
// leads and their letters are the kind's own: two for a DC motor, three for the three-phase motors.
DesignItemSpec motor(std::string typeName, std::string shortName, std::string displayName, bool threePhase) {
    DesignItemSpec s = kind(std::move(typeName), std::move(shortName), std::move(displayName), "Motors", 50, 30);
    s.rotatable = false;
    // Left half of the frame. Its horizontal lines stop at x = -11.5 because the circle of radius
    // 15 crosses y = -10 and y = 10 at about 11.2 from the centre, the root of 225 - 100. The same
    // circle reaches y = -15 and 15, which gives the height of 30.
    s.lines = {{-20, -10, -20, 10}, {-20, -10, -11.5, -10}, {-20, 10, -11.5, 10}};
    // Each branch sets the pads and texts by assignment, so it has to run before the shared
    // outputs are added at the end of those lists.
    if (threePhase) {
        append(s.lines, {{-25, -7, -20, -7}, {-25, 0, -20, 0}, {-25, 7, -20, 7}});
        s.pads = {pad(-25, -7, PIN_ANALOG), pad(-25, 0, PIN_ANALOG), pad(-25, 7, PIN_ANALOG)};
        s.texts = {text(-19, -7, "A"), text(-19, 0, "B"), text(-19, 7, "C")};
    } else {
        append(s.lines, {{-25, -5, -20, -5}, {-25, 5, -20, 5}});
        s.pads = {pad(-25, -5, PIN_ANALOG), pad(-25, 5, PIN_ANALOG)};
        s.texts = {text(-19, -5, "+"), text(-19, 5, "-")};
    }
    append(s.lines, {{20, -10, 20, 10},
                     {20, -10, 11.5, -10},
                     {20, 10, 11.5, 10},
                     {25, -7, 20, -7},
                     {25, 0, 20, 0},
                     {25, 7, 20, 7}});
    // The outputs follow the supply pins, so their numbers depend on the kind: pins 2 to 4 on the
    // DC motor, which has two supply pins, and pins 3 to 5 on the three-phase motors.
    s.pads.insert(s.pads.end(), {pad(25, -7, PIN_ANALOG), pad(25, 0, PIN_ANALOG), pad(25, 7, PIN_ANALOG)});
    s.circles = {{0, 0, 2.5, 0, 360}, {0, 0, 15, 0, 360},   {0, 0, 7.5, 0, 360},  {0, 0, 6.5, 0, 360},
                 {8, 8, 1.5, 0, 360}, {-8, 8, 1.5, 0, 360}, {8, -8, 1.5, 0, 360}, {-8, -8, 1.5, 0, 360}};
    // The letters stand at the heights of the three output pads, -7, 0 and 7, and have to be moved
    // or reordered together with them.
    s.texts.insert(s.texts.end(), {text(16, -7, "ω"), text(16, 0, "θ"), text(16, 7, "x")});
    return s;
}

DesignItemSpec dcMotor() {
    DesignItemSpec s = motor("DCMotor", "DCM", "DC Motor", false);
    // Some labels differ from their keys: "Armature Resistance" has the key "Resistance", the same
    // one the resistor uses.
    s.fieldSpecs = fields({nameField(),
                           {"Armature Resistance", "Resistance", "Resistance", "(Ohm)", ""},
                           {"Armature Inductance", "Inductance", "Inductance", "(H)", ""},
                           {"Ke", "Ke", "Gain", "(V•s/rad)", ""},
                           {"Kt", "Kt", "Gain", "(N•m/A)", ""},
                           inertiaField(),
                           frictionField(),
                           loadTorqueField()});
    return s;
}

std::vector<ItemFieldSpec> synchronousMotorFields() {
    // Shared by the PMSM and BLDCM kinds, so a field added here appears on both.
    return fields({nameField(),
                   {"Direct Inductance", "DirectInductance", "Inductance", "(H)", ""},
                   {"Quadrature Inductance", "QuadInductance", "Inductance", "(H)", ""},
                   {"Stator Resistance", "StatorResistance", "Resistance", "(Ohm)", ""},
                   {"Permanent Magnet Flux", "Flux", "Flux", "(Wb/rad)", ""},
                   inertiaField(),
                   frictionField(),
                   loadTorqueField()});
}

DesignItemSpec pmsm() {
    DesignItemSpec s = motor("PMSM", "PMSM", "PMS Motor", true);
    s.fieldSpecs = synchronousMotorFields();
    return s;
}

DesignItemSpec acim() {
    DesignItemSpec s = motor("ACIM", "ACIM", "AC Induction Motor", true);
    // The induction motor has a list of its own, with separate stator and rotor values and no
    // magnet flux; only the name and the three mechanical fields are common to all motors.
    s.fieldSpecs = fields({nameField(),
                           {"Leakage Stator Inductance", "LeakageStatorInductance", "Inductance", "(H)", ""},
                           {"Leakage Rotor Inductance", "LeakageRotorInductance", "Inductance", "(H)", ""},
                           {"Magnetizing Inductance", "MagInductance", "Inductance", "(H)", ""},
                           {"Stator Resistance", "StatorResistance", "Resistance", "(Ohm)", ""},
                           {"Rotor Resistance", "RotorResistance", "Resistance", "(Ohm)", ""},
                           inertiaField(),
                           frictionField(),
                           loadTorqueField()});
    return s;
}

DesignItemSpec bldcm() {
    DesignItemSpec s = motor("BLDCM", "BLDCM", "BLDC Motor", true);
    s.fieldSpecs = synchronousMotorFields();
    return s;
}

// --- batteries ------------------------------------------------------------------------------------------------

DesignItemSpec cell() {
    DesignItemSpec s = kind("Cell", "Cell", "Battery Cell", "Batteries", 20, 10);
    s.pads = twoTerminals();
    // Drawn exactly like the DC voltage source. The two differ in their fields: the cell has a
    // name only and no voltage to set.
    s.lines = cellLines();
    s.fieldSpecs = fields({nameField()});
    return s;
}

DesignItemSpec leadBatt() {
    DesignItemSpec s = kind("LeadBatt", "LeadBatt", "Lead Cell", "Batteries", 20, 10);
    s.pads = twoTerminals();
    // Two cells in series: a long plate at x = -3 with a short one at -1, then a long one at 1
    // with a short one at 3, joined by the line from -1 to 1. The long plate comes first here, on
    // the side of pin 0, the other way round from cellLines.
    s.lines = {{-3, -5, -3, 5}, {1, -5, 1, 5},   {-1, -2, -1, 2}, {3, -2, 3, 2},
               {-1, 0, 1, 0},   {-10, 0, -3, 0}, {3, 0, 10, 0}};
    s.fieldSpecs = fields({nameField()});
    return s;
}

} // namespace

// The list must already have an entry for each ID used below: operator[] neither grows a vector
// nor checks the index. Entries are replaced whole, so the order of these lines does not matter
// and calling it again gives the same result.
void addAnalogKinds(std::vector<DesignItemSpec>& kinds) {
    using Id = CircuitItemsSpec::ID;
    kinds[Id::Ground] = ground();
    kinds[Id::Wire] = wire();
    kinds[Id::Resistor] = resistor();
    kinds[Id::Inductor] = inductor();
    kinds[Id::Capacitor] = capacitor();
    kinds[Id::Transformer] = transformer();
    kinds[Id::Diode] = diode();
    kinds[Id::VoltageDC] = voltageDC();
    kinds[Id::VoltageAC] = voltageAC();
    kinds[Id::CurrentDC] = currentDC();
    kinds[Id::Switch] = switchKind();
    kinds[Id::Thyristor] = thyristor();
    kinds[Id::Mosfet] = mosfet();
    kinds[Id::Amplifier] = amplifier();
    kinds[Id::AnalogComparator] = analogComparator();
    kinds[Id::TimeToAnalog] = timeToAnalog();
    kinds[Id::CurrentMeasurement] = currentMeasurement();
    // The IDs jump from 16 for CurrentMeasurement to 28 for DCMotor. Entries 17 to 27, and those
    // from 34 on, are left untouched by this function.
    kinds[Id::DCMotor] = dcMotor();
    kinds[Id::PMSM] = pmsm();
    kinds[Id::ACIM] = acim();
    kinds[Id::BLDCM] = bldcm();
    kinds[Id::Cell] = cell();
    kinds[Id::LeadBatt] = leadBatt();
}

} // namespace circuit_kinds
