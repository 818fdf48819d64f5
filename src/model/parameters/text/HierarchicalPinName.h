#pragma once

#include <string>

#include "model/parameters/text/SheetUniqueName.h"

namespace ostrel {

// The name of a hierarchical pin, unique among the pins of its sheet (both sides).
class HierarchicalPinName : public SheetUniqueName {
public:
    using SheetUniqueName::SheetUniqueName;

private:
    bool takenIn(const CircuitSheet& sheet, const std::string& text) const override;
};

} // namespace ostrel
