#pragma once

#include <string>

#include "model/ProjectSpec.h"
#include "model/parameters/ConfigParameter.h"
#include "model/parameters/text/SheetNameCheck.h"

namespace ostrel {

// A name that must be unique among the names of one kind in its sheet: the item's own name, or one no other of that
// kind in the sheet has (checkSheetName). The kinds differ only in which names of the sheet they are unique among.
class SheetUniqueName : public ConfigParameter {
public:
    SheetUniqueName(ProjectSpec spec, std::string sheet);

    ParameterCheckResult setAndCheck(const std::string& text) override;
    double getDouble() const override { return 0.0; }
    std::string getString() const override { return own.value; }

private:
    // Whether another of the kind in the sheet already has the name.
    virtual bool takenIn(const CircuitSheet& sheet, const std::string& text) const = 0;

    OwnName own;
    std::string sheet;
    ProjectSpec spec;
};

} // namespace ostrel
