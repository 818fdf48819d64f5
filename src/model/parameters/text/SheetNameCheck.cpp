/*
 * Decides whether a sheet-unique name is accepted and keeps the item's own name in the caller's
 * OwnName, which changes only on recording and on acceptance of a new name.
 */
#include "model/parameters/text/SheetNameCheck.h"

#include "core/Logger.h"

namespace ostrel {

ParameterCheckResult checkSheetName(const std::string& text, OwnName& own, std::optional<bool> takenInSheet,
                                    const std::string& sheetName) {
    if (!own.recorded) {
        own.recorded = true;
        if (own.value.empty()) {
            own.value = text;
        }
    }
    if (text.empty()) {
        return {"Invalid name string", false};
    }
    // Tested before the sheet lookup, because the sheet's names may include this item's own, which
    // would otherwise count as a duplicate.
    if (text == own.value) {
        return {"", true};
    }
    if (!takenInSheet) {
        log << WARNING << "Sheet not found in project spec: " << sheetName << std::endl;
        return {"Sheet not found", false};
    }
    if (*takenInSheet) {
        return {"Name already exists", false};
    }
    own.value = text;
    return {"", true};
}

} // namespace ostrel
