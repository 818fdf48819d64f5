#pragma once

#include "model/catalogue/CircuitItemsSpec.h"
#include "model/catalogue/MonitorItemsSpec.h"
#include "model/factories/CircuitItemFactory.h"
#include "model/factories/MonitorItemFactory.h"
#include "project/ProjectService.h"
#include "project/ResourceRepository.h"
#include "project/ResourceService.h"
#include "project/Workspace.h"
#include "support/HookedRepository.h"

namespace ostrel_test {

// The services a project stands on, wired as the studio wires them: the base of fixtures that work on project
// folders. Its byte store lets a test hold the loads of one file (see GatedCircuitFile).
struct ProjectStack {
    HookedRepository repository;
    ResourceService resourceService{repository};
    CircuitItemsSpec circuitCatalogue;
    MonitorItemsSpec monitorCatalogue;
    CircuitItemFactory circuitFactory{&circuitCatalogue};
    MonitorItemFactory monitorFactory{&monitorCatalogue};
    Workspace workspace;
    ProjectService projectService{workspace, resourceService, circuitFactory, monitorFactory};
};

} // namespace ostrel_test
