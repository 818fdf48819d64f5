#pragma once

#include <set>
#include <string>
#include <vector>

#include "model/ProjectSpec.h"
#include "model/parameters/ConfigParameter.h"

namespace ostrel {

// Which circuit a hierarchical-sheet block shows. Offers every circuit of the project except the one being edited and
// those that show it, directly or through other sheets: either would make the circuit contain itself.
class HierarchicalSheet : public ConfigParameter {
public:
    HierarchicalSheet(ProjectSpec spec, std::string sheet);

    // A text that is no offered choice leaves the parameter disabled.
    ParameterCheckResult setAndCheck(const std::string& text) override;
    double getDouble() const override { return 0.0; }
    std::string getString() const override { return value; }
    std::vector<ConfigurationOption> getOptions() const override;

private:
    // The circuit being edited and every circuit whose sheets show it, directly or through others.
    std::set<std::string> showingTheEditedSheet() const;

    std::string sheet;
    std::string value;
    ProjectSpec spec;
};

} // namespace ostrel
