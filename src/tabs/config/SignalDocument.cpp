/*
 * Finds a document's project from the start of its path, fetches that project's spec, and picks
 * from a spec the signals to list.
 */
#include "tabs/config/SignalDocument.h"

#include <algorithm>
#include <utility>

#include "model/resources/Resource.h"
#include "ui/tabs/ResourceTabControllerBase.h"

namespace signal_document {

std::shared_ptr<const ProjectSpec> projectSpecOf(ResourceTabControllerBase& controller, const Resource* document) {
    if (std::vector<std::string> project = projectPathOf(document); !project.empty()) {
        if (std::shared_ptr<const ProjectSpec> spec = controller.getProjectSpec(std::move(project))) {
            return spec;
        }
    }
    // Never null, so callers dereference the result without a check.
    return std::make_shared<const ProjectSpec>();
}

std::vector<std::string> projectPathOf(const Resource* document) {
    // The path {"projects", "P", "x"} gives {"projects", "P"}; the size check also keeps begin() +
    // 2 within the vector.
    if (document == nullptr || document->path.segments.size() < 2) {
        return {};
    }
    return std::vector<std::string>(document->path.segments.begin(), document->path.segments.begin() + 2);
}

std::vector<ProjectSignal> shownSignals(const ProjectSpec& spec, bool writableOnly) {
    std::vector<ProjectSignal> shown;
    for (const auto& [name, signal] : spec.interface.signals) {
        if (signal.isPublic && (signal.writable || !writableOnly)) {
            shown.push_back(signal);
            // The map key replaces the name the signal carries, so a row's name can be looked up
            // in the spec again.
            shown.back().name = name;
        }
    }
    std::sort(shown.begin(), shown.end(),
              [](const ProjectSignal& a, const ProjectSignal& b) { return a.name < b.name; });
    return shown;
}

} // namespace signal_document
