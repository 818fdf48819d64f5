#pragma once

#include <string>

// Which row the item configuration window shows for a field, by the field's parameter type name (whole names,
// compared exactly).
enum class ItemConfigViewKind {
    Switch,    // on/off
    TextEntry, // numbers, names, ranges, time spans
    FilePath,  // a text entry with a file chooser
    Select,    // ports, sheets and signals
    None,      // no row: the field is neither shown nor written
};

ItemConfigViewKind itemConfigViewKind(const std::string& parameterType);
