#pragma once

#include <string>

#include "model/ProjectSpec.h"
#include "model/parameters/ConfigParameter.h"
#include "model/parameters/text/SheetNameCheck.h"

namespace ostrel {

// The name of an item, unique among the items of its sheet.
class ItemName : public ConfigParameter {
public:
    ItemName(ProjectSpec spec, std::string sheet);

    ParameterCheckResult setAndCheck(const std::string& text) override;
    double getDouble() const override { return 0.0; }
    std::string getString() const override { return own.value; }

private:
    OwnName own;
    std::string sheet;
    ProjectSpec spec;
};

} // namespace ostrel
