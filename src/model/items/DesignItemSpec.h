#pragma once

#include <string>
#include <vector>

#include "model/items/DesignItemPad.h"
#include "model/items/DesignItemRepr.h"
#include "model/items/ItemFieldSpec.h"

// The catalogue entry of an item kind. Every placed item holds its own copy, which the per-instance updates may
// rewrite without touching the catalogue.
struct DesignItemSpec {
    std::vector<DesignItemPad> pads; // in pin-number order
    std::string shortName;           // prefix of generated item names
    std::string typeName;            // the kind's unique key
    std::string displayName;         // label in the component library; empty when not listed
    std::string category;            // component-library folder; empty when not listed
    std::vector<DesignItemReprLine> lines;
    std::vector<DesignItemReprCircle> circles;
    std::vector<DesignItemReprText> texts;
    double width = 0.0;  // extent along the item's x axis
    double height = 0.0; // extent along the item's y axis
    double maxWidth = 0.0;
    double maxHeight = 0.0;
    double minWidth = 0.0;
    double minHeight = 0.0;
    std::vector<ItemFieldSpec> fieldSpecs; // in dialog order
    std::string valueField;                // key of the attribute drawn beside the symbol; empty when none
    bool inLibrary = true;                 // listed in the component library
    bool rotatable = true;                 // may be turned by quarter turns
    bool flippable = false;                // may be turned by half turns when not rotatable
    bool resizable = false;
    bool nameHidden = false;
    bool editable = true;
    bool valueShowable = false;

    bool operator==(const DesignItemSpec&) const = default;

    // A size is taken only within the kind's limits, bounds included; otherwise the previous value stays. Returns
    // whether the value was taken. A NaN is never taken.
    bool setWidthWithinLimits(double newWidth);
    bool setHeightWithinLimits(double newHeight);
    bool acceptsWidth(double w) const { return minWidth <= w && w <= maxWidth; }
    bool acceptsHeight(double h) const { return minHeight <= h && h <= maxHeight; }
};
