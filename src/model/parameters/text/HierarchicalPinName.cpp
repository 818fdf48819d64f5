#include "model/parameters/text/HierarchicalPinName.h"

#include <algorithm>
#include <optional>
#include <utility>

namespace ostrel {

HierarchicalPinName::HierarchicalPinName(ProjectSpec spec, std::string sheet)
    : sheet(std::move(sheet)), spec(std::move(spec)) {}

ParameterCheckResult HierarchicalPinName::setAndCheck(const std::string& text) {
    std::optional<bool> taken;
    if (auto found = spec.sheets.find(sheet); found != spec.sheets.end()) {
        const CircuitSheet& pins = found->second;
        taken = std::find(pins.leftPins.begin(), pins.leftPins.end(), text) != pins.leftPins.end() ||
                std::find(pins.rightPins.begin(), pins.rightPins.end(), text) != pins.rightPins.end();
    }
    return checkSheetName(text, own, taken, sheet);
}

} // namespace ostrel
