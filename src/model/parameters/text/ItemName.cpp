/*
 * Supplies SheetUniqueName with the lookup among the sheet's item names.
 */
#include "model/parameters/text/ItemName.h"

namespace ostrel {

bool ItemName::takenIn(const CircuitSheet& sheet, const std::string& text) const {
    return sheet.itemNames.count(text) > 0;
}

} // namespace ostrel
