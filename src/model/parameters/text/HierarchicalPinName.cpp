/*
 * Answers the uniqueness question of SheetUniqueName for pins by an exact, case-sensitive search
 * of the left and then the right pins.
 */
#include "model/parameters/text/HierarchicalPinName.h"

#include <algorithm>

namespace ostrel {

bool HierarchicalPinName::takenIn(const CircuitSheet& sheet, const std::string& text) const {
    return std::find(sheet.leftPins.begin(), sheet.leftPins.end(), text) != sheet.leftPins.end() ||
           std::find(sheet.rightPins.begin(), sheet.rightPins.end(), text) != sheet.rightPins.end();
}

} // namespace ostrel
