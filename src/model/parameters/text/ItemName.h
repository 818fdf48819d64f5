#pragma once

#include <string>

#include "model/parameters/text/SheetUniqueName.h"

namespace ostrel {

// The name of an item, unique among the items of its sheet.
class ItemName : public SheetUniqueName {
public:
    using SheetUniqueName::SheetUniqueName;

private:
    bool takenIn(const CircuitSheet& sheet, const std::string& text) const override;
};

} // namespace ostrel
