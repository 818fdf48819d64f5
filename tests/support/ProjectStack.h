#pragma once

#include <memory>

#include "model/catalogue/CircuitItemsSpec.h"
#include "model/catalogue/MonitorItemsSpec.h"
#include "model/factories/CircuitItemFactory.h"
#include "model/factories/MonitorItemFactory.h"
#include "project/ProjectReading.h"
#include "project/ProjectService.h"
#include "project/ResourceRepository.h"
#include "project/ResourceService.h"
#include "project/Workspace.h"
#include "support/HookedRepository.h"

namespace ostrel_test {

// The services a project stands on, wired as the studio wires them: the base of fixtures that work on project
// folders. Its byte store lets a test hold the loads of one file (see GatedCircuitFile).
struct ProjectStack {
    std::shared_ptr<ProjectReading> reading = std::make_shared<ProjectReading>(std::make_unique<HookedRepository>());
    HookedRepository& repository = static_cast<HookedRepository&>(reading->repository());
    ResourceService& resourceService = reading->resources();
    CircuitItemsSpec& circuitCatalogue = reading->circuitCatalogue();
    MonitorItemsSpec& monitorCatalogue = reading->monitorCatalogue();
    CircuitItemFactory& circuitFactory = reading->circuitItems();
    MonitorItemFactory& monitorFactory = reading->monitorItems();
    Workspace workspace;
    ProjectService projectService{workspace, reading};
};

} // namespace ostrel_test
