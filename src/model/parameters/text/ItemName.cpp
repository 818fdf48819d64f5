#include "model/parameters/text/ItemName.h"

#include <optional>
#include <utility>

namespace ostrel {

ItemName::ItemName(ProjectSpec spec, std::string sheet) : sheet(std::move(sheet)), spec(std::move(spec)) {}

ParameterCheckResult ItemName::setAndCheck(const std::string& text) {
    std::optional<bool> taken;
    if (auto found = spec.sheets.find(sheet); found != spec.sheets.end()) {
        taken = found->second.itemNames.count(text) > 0;
    }
    return checkSheetName(text, own, taken, sheet);
}

} // namespace ostrel
