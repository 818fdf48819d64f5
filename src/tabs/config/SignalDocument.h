#pragma once

#include <memory>
#include <string>
#include <vector>

#include "model/ProjectSpec.h"
#include "model/resources/ProjectSignal.h"

class Resource;
class ResourceTabControllerBase;

// What the configuration and log-setup tabs share: both show a document that maps signal names to value texts,
// one row per signal of the project's last build.
namespace signal_document {

// The spec of the project that the document belongs to, as the controller gives it; an empty spec when there is
// no document or no spec.
std::shared_ptr<const ProjectSpec> projectSpecOf(ResourceTabControllerBase& controller, const Resource* document);

// The path ("projects", P) of the project the document belongs to; empty when there is no document or it names no
// project.
std::vector<std::string> projectPathOf(const Resource* document);

// The public signals of the build (only the writable ones when asked), ordered by name byte by byte.
std::vector<ProjectSignal> shownSignals(const ProjectSpec& spec, bool writableOnly);

} // namespace signal_document
