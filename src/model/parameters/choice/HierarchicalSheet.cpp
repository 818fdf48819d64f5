#include "model/parameters/choice/HierarchicalSheet.h"

#include <algorithm>
#include <utility>

namespace ostrel {

HierarchicalSheet::HierarchicalSheet(ProjectSpec spec, std::string sheet)
    : sheet(std::move(sheet)), spec(std::move(spec)) {}

ParameterCheckResult HierarchicalSheet::setAndCheck(const std::string& text) {
    value.clear();
    const auto options = getOptions();
    const bool offered = std::any_of(options.begin(), options.end(),
                                     [&text](const ConfigurationOption& option) { return option.value == text; });
    if (!offered) {
        return {"Wrong option", false};
    }
    value = text;
    return {"", true};
}

std::vector<ConfigurationOption> HierarchicalSheet::getOptions() const {
    std::vector<ConfigurationOption> options{{"Disabled", ""}};
    for (const auto& [name, circuitSheet] : spec.sheets) {
        if (!name.empty() && name != sheet && name != spec.topSheet) {
            options.push_back({name, name});
        }
    }
    return options;
}

} // namespace ostrel
