#pragma once

#include <memory>

#include "model/resources/ResourceDTO.h"
#include "project/OpenedResource.h"

class CircuitItemFactory;
class CircuitItemsSpec;
class LoadProgress;
class MonitorItemFactory;
class MonitorItemsSpec;
class ProjectSpecBuilder;
class ProjectSpecCache;
class ResourceRepository;
class ResourceService;

// What the projects' files are read with: the byte store and the resource service over it, the item catalogues and
// the factories the kinds' readers build their items with, the spec builder and the spec cache. It is shared
// (std::shared_ptr) by the project service and by every job beside the window that reads or writes a project's files
// (a look, a spec's worker, a background load, a build's request): such a job holds it, so that a job stuck on a disk
// when the studio lets the service go reads on with all it needs once the disk answers, and ends by itself. What a job
// needs of the registry of projects is copied out on the window's thread before the job is posted (see
// ProjectService::resourceToOpen, ProjectService::copySpecSources): nothing of it is reached from beside the window.
//
// Threads: any thread may call anything; each part says what it guards.
class ProjectReading {
public:
    // With the studio's own byte store.
    ProjectReading();
    // With the byte store given (a test's, which may hold a load).
    explicit ProjectReading(std::unique_ptr<ResourceRepository> store);
    ~ProjectReading();

    ProjectReading(const ProjectReading&) = delete;
    ProjectReading& operator=(const ProjectReading&) = delete;

    ResourceRepository& repository() { return *store; }
    ResourceService& resources() { return *resourceService; }
    CircuitItemsSpec& circuitCatalogue() { return *circuitItemsSpec; }
    MonitorItemsSpec& monitorCatalogue() { return *monitorItemsSpec; }
    CircuitItemFactory& circuitItems() { return *circuitItemFactory; }
    MonitorItemFactory& monitorItems() { return *monitorItemFactory; }
    ProjectSpecBuilder& specBuilder() { return *builder; }
    ProjectSpecCache& specCache() { return *cache; }

    // Opens the file of the resource whose path was copied out of the registry (see ProjectService::resourceToOpen),
    // once, never waiting (see ReadableFile). A resource not registered (no path) stays without a file.
    static OpenedResource open(OpenedResource resource);
    // Reads the resource whose file `open` opened with its kind's reader, a reader of its own: the three outcomes of
    // ProjectService::loadResource.
    std::unique_ptr<ResourceDTO> load(const OpenedResource& opened, LoadProgress* progress = nullptr);

private:
    std::unique_ptr<ResourceRepository> store;
    std::unique_ptr<ResourceService> resourceService;
    std::unique_ptr<CircuitItemsSpec> circuitItemsSpec;
    std::unique_ptr<MonitorItemsSpec> monitorItemsSpec;
    std::unique_ptr<CircuitItemFactory> circuitItemFactory;
    std::unique_ptr<MonitorItemFactory> monitorItemFactory;
    std::unique_ptr<ProjectSpecBuilder> builder;
    // Builds with the builder above.
    std::unique_ptr<ProjectSpecCache> cache;
};
