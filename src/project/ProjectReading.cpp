#include "project/ProjectReading.h"

#include <optional>
#include <utility>

#include "core/files/ContentDigest.h"
#include "core/files/FileLooks.h"
#include "model/catalogue/CircuitItemsSpec.h"
#include "model/catalogue/MonitorItemsSpec.h"
#include "model/factories/CircuitItemFactory.h"
#include "model/factories/MonitorItemFactory.h"
#include "model/files/ResourceParser.h"
#include "model/resources/ResourceKinds.h"
#include "project/ProjectSpecBuilder.h"
#include "project/ProjectSpecCache.h"
#include "project/ResourceRepository.h"
#include "project/ResourceService.h"

ProjectReading::ProjectReading() : ProjectReading(std::make_unique<ResourceRepository>()) {}

ProjectReading::ProjectReading(std::unique_ptr<ResourceRepository> store)
    : store(std::move(store)), resourceService(std::make_unique<ResourceService>(*this->store)),
      circuitItemsSpec(std::make_unique<CircuitItemsSpec>()), monitorItemsSpec(std::make_unique<MonitorItemsSpec>()),
      circuitItemFactory(std::make_unique<CircuitItemFactory>(circuitItemsSpec.get())),
      monitorItemFactory(std::make_unique<MonitorItemFactory>(monitorItemsSpec.get())),
      builder(std::make_unique<ProjectSpecBuilder>(*resourceService, *circuitItemFactory)),
      cache(std::make_unique<ProjectSpecCache>(*builder)) {}

ProjectReading::~ProjectReading() = default;

OpenedResource ProjectReading::open(OpenedResource resource) {
    if (!resource.path.segments.empty()) {
        resource.file = std::make_shared<const ReadableFile>(resource.path.getUrl());
    }
    return resource;
}

std::unique_ptr<ResourceDTO> ProjectReading::load(const OpenedResource& opened, LoadProgress* progress) {
    // A reader of its own: the file is parsed without the registry's lock, and a registry change meanwhile cannot pull
    // the reader away.
    const resource_kind::Row* row = opened.file ? resource_kind::find(opened.segments[2]) : nullptr;
    if (row == nullptr) {
        return nullptr;
    }
    std::unique_ptr<ResourceParser> parser = row->reader({*circuitItemFactory, *monitorItemFactory});
    const std::string url = opened.path.getUrl();
    // The bytes of a document the studio saves are kept too, for where the stamp cannot tell (a write of the same
    // length within the clock tick, new permissions; a log, which it never writes, may be huge): taken before the
    // reader reads them, so that a write in between is taken for a change, never missed.
    FileLooks::Look readFrom;
    if (opened.file->isOpen() && row->writer == nullptr) {
        readFrom = FileLooks::Look{url, true, opened.file->stamp(), std::nullopt, opened.file->stampTakenAt()};
    } else if (opened.file->isOpen()) {
        readFrom = FileLooks::ofDocument(url, *opened.file->stamp(), opened.file->stampTakenAt(), [&opened] {
            return ostrel::content_digest::ofOpenFile(opened.file->descriptor());
        });
    }
    std::unique_ptr<ResourceDTO> dto = resourceService->loadOpened(*parser, *opened.file, url, progress);
    if (!dto) {
        return dto;
    }
    if (dto->resource) {
        dto->resource->path = opened.path;
    }
    dto->segments = opened.segments;
    // What was read is the file as it was opened; a file that could not be opened is as a look finds it.
    if (opened.file->isOpen()) {
        dto->readFrom = std::move(readFrom);
    } else {
        dto->readFrom = FileLooks::lookAt(url);
    }
    if (dto->resource) {
        dto->resource->origin = dto->readFrom;
    }
    return dto;
}
