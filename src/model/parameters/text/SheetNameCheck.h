#pragma once

#include <optional>
#include <string>

#include "model/parameters/ParameterCheckResult.h"

namespace ostrel {

// The name an item holds in its sheet, and whether the item's own stored name has been recorded yet.
struct OwnName {
    std::string value;
    bool recorded = false;
};

// The rule shared by the names that must be unique within a sheet. The first call records the item's own stored
// name (possibly empty); after that a name is accepted when it is the item's own or no other item of the sheet has it.
// `takenInSheet` is empty when the sheet is missing from the project: then only the own name is accepted, and the
// miss is logged.
ParameterCheckResult checkSheetName(const std::string& text, OwnName& own, std::optional<bool> takenInSheet,
                                    const std::string& sheetName);

} // namespace ostrel
