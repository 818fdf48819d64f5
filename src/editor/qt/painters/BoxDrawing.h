#pragma once

#include <vector>

#include "model/items/DesignItemSpec.h"

// The drawing shared by the boxes whose pins come from elsewhere (hierarchical sheets and blocks), in item
// coordinates before turning.
namespace painting {

// The box's outline, inset by 2 units on every side from the item's width and height, and one 2-unit stub from each
// pad to the outline. With `foldedCorner` the bottom-right corner is left open for the corner item to close.
std::vector<DesignItemReprLine> boxOutline(const DesignItemSpec& spec, bool foldedCorner);

// Appends each pad's name, shortened to 12 bytes, inside the box next to its pad, in "circuit_line_background": left
// names start 3 units right of their pad, right names end about 4 units left of theirs.
void appendPinNames(DesignItemSpec& spec, double mPx);

} // namespace painting
