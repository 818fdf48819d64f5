/*
 * Sorts a parameter type name into the kind of row that edits it, by exact, case-sensitive
 * comparison with fixed names.
 */
#include "tabs/circuit/ItemConfigViewKind.h"

#include <functional>
#include <set>

ItemConfigViewKind itemConfigViewKind(const std::string& parameterType) {
    // Built once, on the first call, and only read after that.
    static const std::set<std::string, std::less<>> textEntries{
        "Voltage",    "Current",  "Capacitance", "Inductance",          "Resistance", "SinePeriod", "TurnsRatio",
        "PhaseShift", "Gain",     "Offset",      "DutyCycle",           "Inertia",    "Friction",   "Torque",
        "Flux",       "ItemName", "LabelName",   "HierarchicalPinName", "Range",      "Time",       "TimeSpan",
    };
    static const std::set<std::string, std::less<>> selects{
        "AIPort", "AOPort", "DIPort", "DOPort", "HierarchicalSheet", "ReadOnlySignal", "WritableSignal",
    };
    if (parameterType == "BoolParameter") {
        return ItemConfigViewKind::Switch;
    }
    if (parameterType == "FileName") {
        return ItemConfigViewKind::FilePath;
    }
    if (textEntries.count(parameterType) > 0) {
        return ItemConfigViewKind::TextEntry;
    }
    if (selects.count(parameterType) > 0) {
        return ItemConfigViewKind::Select;
    }
    // A name listed nowhere above, "voltage" in lower case for one, gets no row, so a new
    // parameter type stays uneditable until it is added here.
    return ItemConfigViewKind::None;
}
