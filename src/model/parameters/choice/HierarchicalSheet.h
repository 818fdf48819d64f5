#pragma once

#include <string>
#include <vector>

#include "model/ProjectSpec.h"
#include "model/parameters/ConfigParameter.h"

namespace ostrel {

// Which circuit a hierarchical-sheet block shows. Offers every sheet of the project except the top level and the
// sheet being edited (a sheet cannot contain itself).
class HierarchicalSheet : public ConfigParameter {
public:
    HierarchicalSheet(ProjectSpec spec, std::string sheet);

    // A text that is no offered choice leaves the parameter disabled.
    ParameterCheckResult setAndCheck(const std::string& text) override;
    double getDouble() const override { return 0.0; }
    std::string getString() const override { return value; }
    std::vector<ConfigurationOption> getOptions() const override;

private:
    std::string sheet;
    std::string value;
    ProjectSpec spec;
};

} // namespace ostrel
