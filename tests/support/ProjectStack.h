#pragma once

#include "core/files/FileSystemInterface.h"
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
    FileSystemInterface fileSystem;
    HookedRepository repository{fileSystem};
    ResourceService resourceService{repository};
    CircuitItemsSpec circuitCatalogue;
    MonitorItemsSpec monitorCatalogue;
    CircuitItemFactory circuitFactory{&circuitCatalogue};
    MonitorItemFactory monitorFactory{&monitorCatalogue};
    Workspace workspace;
    ProjectService projectService{fileSystem, workspace, resourceService, circuitFactory, monitorFactory};
};

} // namespace ostrel_test
