/*
 * Chooses the circuit a sheet block shows while keeping circuits from containing themselves.
 * getOptions lists the project's named circuits minus the set built by showingTheEditedSheet, and
 * setAndCheck accepts a text when it equals one of those option values. The list is rebuilt from
 * the parameter's own copy of the project at each call.
 */
#include "model/parameters/choice/HierarchicalSheet.h"

#include <algorithm>
#include <map>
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

// Walks the "shows" relation backwards from the edited sheet. If A shows B and B shows C, editing
// C collects C, then B, then A.
std::set<std::string> HierarchicalSheet::showingTheEditedSheet() const {
    std::map<std::string, std::vector<std::string>> shownBy;
    for (const auto& [circuit, shown] : spec.shownCircuits) {
        for (const std::string& name : shown) {
            shownBy[name].push_back(circuit);
        }
    }
    std::set<std::string> showing{sheet};
    std::vector<std::string> toVisit{sheet};
    while (!toVisit.empty()) {
        const auto parents = shownBy.find(toVisit.back());
        toVisit.pop_back();
        if (parents == shownBy.end()) {
            continue;
        }
        for (const std::string& parent : parents->second) {
            // A circuit is queued at its first insertion only, so the walk ends even when circuits
            // already show each other.
            if (showing.insert(parent).second) {
                toVisit.push_back(parent);
            }
        }
    }
    return showing;
}

std::vector<ConfigurationOption> HierarchicalSheet::getOptions() const {
    std::vector<ConfigurationOption> options{{"Disabled", ""}};
    // The top sheet is offered too: shown here, it is a part of this circuit, and the Build makes another.
    const std::set<std::string> loops = showingTheEditedSheet();
    for (const auto& [name, circuitSheet] : spec.sheets) {
        // An empty name would collide with the empty value that stands for "Disabled".
        if (!name.empty() && loops.count(name) == 0) {
            options.push_back({name, name});
        }
    }
    return options;
}

} // namespace ostrel
