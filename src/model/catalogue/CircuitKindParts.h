#pragma once

// Shared pieces of the circuit catalogue's entries.

#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "model/catalogue/CircuitItemsSpec.h"
#include "model/items/DesignItemSpec.h"

namespace circuit_kinds {

using Lines = std::vector<DesignItemReprLine>;
using Circles = std::vector<DesignItemReprCircle>;

inline DesignItemSpec kind(std::string typeName, std::string shortName, std::string displayName, std::string category,
                           double width, double height) {
    DesignItemSpec s;
    s.typeName = std::move(typeName);
    s.shortName = std::move(shortName);
    s.displayName = std::move(displayName);
    s.category = std::move(category);
    s.width = width;
    s.height = height;
    // Only kinds with a component-library folder are listed there.
    s.inLibrary = !s.category.empty();
    return s;
}

inline DesignItemPad pad(double x, double y, PinType type) {
    return {x, y, type, {}};
}

// Two analog terminals at the ends of a 20-unit-wide symbol.
inline std::vector<DesignItemPad> twoTerminals() {
    return {pad(-10, 0, PIN_ANALOG), pad(10, 0, PIN_ANALOG)};
}

// The full circle of radius 0.3 that marks the side of pin 0.
inline DesignItemReprCircle dot(double x, double y) {
    return {x, y, 0.3, 0, 360};
}

inline DesignItemReprText text(double x, double y, std::string characters) {
    return {x, y, 0.0, std::move(characters), {}};
}

// The texts of one field; fields() makes the entry's strings from them in place rather than copying finished
// fields out of an initializer list.
struct FieldText {
    const char* label;
    const char* key;
    const char* type;
    const char* unit;
    const char* defaultValue;
};

inline std::vector<ItemFieldSpec> fields(std::initializer_list<FieldText> texts) {
    std::vector<ItemFieldSpec> out;
    out.reserve(texts.size());
    for (const FieldText& t : texts) {
        out.push_back({t.label, t.key, t.type, t.unit, t.defaultValue});
    }
    return out;
}

inline FieldText nameField() {
    return {"Name", "Name", "ItemName", "", ""};
}
inline FieldText showValueField() {
    return {"Show Value", "ShowValue", "BoolParameter", "", "false"};
}

inline void showsValueOf(DesignItemSpec& s, std::string key) {
    s.valueField = std::move(key);
    s.valueShowable = true;
}

inline void append(Lines& to, const Lines& more) {
    to.insert(to.end(), more.begin(), more.end());
}

// The square from -9 to 9 that frames the converters and modulators.
inline Lines frame() {
    return {{-9, -9, 9, -9}, {9, -9, 9, 9}, {9, 9, -9, 9}, {-9, 9, -9, -9}};
}

// Fill the entries of their kinds in a catalogue's entry list, at the kinds' IDs.
void addAnalogKinds(std::vector<DesignItemSpec>& kinds);
void addDigitalAndConnectionKinds(std::vector<DesignItemSpec>& kinds);

} // namespace circuit_kinds
