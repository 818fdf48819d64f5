/*
 * Works out a spec's circuits in memory, by applying what a look at the folders found to the
 * copied registry names.
 */
#include "project/SpecSourcesCopy.h"

#include <algorithm>
#include <set>

#include "model/resources/ResourceKinds.h"

ProjectSpecBuilder::Sources SpecSourcesCopy::after(const std::vector<FolderFollower::Found>& found) const {
    ProjectSpecBuilder::Sources sources = registered;
    const auto circuits = std::find_if(found.begin(), found.end(), [](const FolderFollower::Found& folder) {
        return folder.kind == resource_kind::CIRCUIT;
    });
    const auto before = std::find_if(round.folders.begin(), round.folders.end(),
                                     [](const auto& listed) { return listed.first == resource_kind::CIRCUIT; });
    // Without both a look at the circuit folder and its entry in the round, the registered
    // circuits stand unchanged.
    if (circuits == found.end() || before == round.folders.end()) {
        return sources;
    }
    // Set before the check below, so the folder's new state is passed on even when it was not
    // listed.
    sources.circuitFolder = circuits->now;
    if (!circuits->listed) {
        return sources;
    }
    // As the follower registers them: only what came into the folder or went from it since its last listing.
    std::set<std::string> names;
    for (const ResourcePath& path : registered.circuits) {
        names.insert(path.getName());
    }
    // The set drops duplicates and sorts the names. Departures come last: registered A and B, came
    // C, went A leaves B and C.
    names.insert(circuits->came.begin(), circuits->came.end());
    for (const std::string& name : circuits->went) {
        names.erase(name);
    }
    sources.circuits.clear();
    for (const std::string& name : names) {
        sources.circuits.emplace_back(
            std::vector<std::string>{"projects", registered.name, resource_kind::CIRCUIT, name}, root,
            resource_kind::extensionOf(resource_kind::CIRCUIT));
    }
    return sources;
}
