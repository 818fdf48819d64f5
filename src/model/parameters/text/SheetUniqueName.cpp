/*
 * Looks up the item's sheet, asks the derived kind through takenIn whether the name is in use, and
 * leaves the verdict to checkSheetName.
 */
#include "model/parameters/text/SheetUniqueName.h"

#include <optional>
#include <utility>

namespace ostrel {

SheetUniqueName::SheetUniqueName(ProjectSpec spec, std::string sheet)
    : sheet(std::move(sheet)), spec(std::move(spec)) {}

ParameterCheckResult SheetUniqueName::setAndCheck(const std::string& text) {
    // Stays empty when the sheet is not found, which checkSheetName treats differently from false.
    std::optional<bool> taken;
    if (auto found = spec.sheets.find(sheet); found != spec.sheets.end()) {
        taken = takenIn(found->second, text);
    }
    return checkSheetName(text, own, taken, sheet);
}

} // namespace ostrel
