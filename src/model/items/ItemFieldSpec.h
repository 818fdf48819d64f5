#pragma once

#include <string>

// One editable attribute of an item kind, as the item configuration dialog shows it.
struct ItemFieldSpec {
    std::string label;        // caption in the dialog, e.g. "Show Value"
    std::string key;          // attribute key in the item and the design files, e.g. "ShowValue"
    std::string type;         // name of the typed parameter that validates the entry, e.g. "BoolParameter"
    std::string unit;         // caption beside the entry, e.g. "(Ohm)"; often empty
    std::string defaultValue; // text a new item starts with; may be empty

    bool operator==(const ItemFieldSpec&) const = default;
};
