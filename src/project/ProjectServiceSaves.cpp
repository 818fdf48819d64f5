// The saves of the project service: what a save writes, made from memory alone, and the write on the calling thread.
#include <optional>
#include <utility>

#include "core/Logger.h"
#include "model/files/ResourceSerializer.h"
#include "model/resources/Project.h"
#include "model/resources/ResourceDTO.h"
#include "model/resources/ResourceKinds.h"
#include "project/DocumentWrite.h"
#include "project/ProjectReading.h"
#include "project/ProjectService.h"
#include "project/ProjectSpecBuilder.h"
#include "project/RefusalText.h"
#include "project/ResourceService.h"

// Runs both halves on the calling thread. When prepareSave gives nothing it has already filled
// `refusal` itself, whereas the refusal of a failed write is copied out here.
bool ProjectService::saveResource(const std::vector<std::string>& segments, const ResourceDTO& resourceDTO,
                                  std::string* refusal, FileLooks::Look* savedAs) {
    std::optional<document_write::PreparedSave> prepared = prepareSave(segments, resourceDTO, refusal);
    if (!prepared) {
        return false;
    }
    forgetSavedFile(*prepared);
    const document_write::Outcome outcome = document_write::write(*shared, *prepared);
    // Runs before the outcome is looked at, so also after a failed write. For a circuit it moves
    // the builder's generation on again, which keeps a build that read the file during the write
    // from storing its part.
    forgetSavedFile(*prepared);
    if (!outcome.saved) {
        // Logged by the write.
        if (refusal != nullptr) {
            *refusal = outcome.refusal;
        }
        return false;
    }
    if (!prepared->readFrom.path.empty()) {
        // What the next save of the document must find; one the studio made itself goes on writing as before.
        resourceDTO.resource->origin = outcome.writtenAs;
    }
    // The handle's own `readFrom` stays as it was, and prepareSave prefers it to the document's
    // origin. A caller that saves through the same handle again needs this look to bring it up to
    // date.
    if (savedAs != nullptr) {
        *savedAs = outcome.writtenAs;
    }
    return true;
}

// Copies what it needs of the registry under the lock, then picks the writer and serializes
// without it, so that a large document does not hold up the threads that ask for specs.
std::optional<document_write::PreparedSave> ProjectService::prepareSave(const std::vector<std::string>& segments,
                                                                        const ResourceDTO& resourceDTO,
                                                                        std::string* refusal) const {
    document_write::PreparedSave prepared;
    prepared.segments = segments;
    {
        // findResource and refusedAsReadOnly both need the lock held, and `record` points into the
        // registry, so the url and the folder are copied out before the block ends.
        auto lock = lockRegistry();
        const ProjectResource* record = findResource(segments);
        if (record == nullptr) {
            logRefusal("Cannot save " + resourceNameOf(segments) + ": it is not a resource of an open project.",
                       refusal);
            return std::nullopt;
        }
        prepared.url = record->path.getUrl();
        prepared.projectFolder = findProject(segments[1])->path.getUrl();
        if (refusedAsReadOnly(segments, "Cannot save " + prepared.url, refusal)) {
            return std::nullopt;
        }
    }
    const std::string& url = prepared.url;
    const std::string& kind = segments[2];
    const resource_kind::Row* row = resource_kind::find(kind);
    // An unknown kind and a kind without a writer both end as a null serializer and share one
    // refusal.
    std::unique_ptr<ResourceSerializer> serializer = row != nullptr && row->writer != nullptr ? row->writer() : nullptr;
    if (!serializer) {
        logRefusal("Cannot save " + url + ": the studio does not write " + kind + " files.", refusal, ostrel::WARNING);
        return std::nullopt;
    }
    if (!resourceDTO.resource) {
        logRefusal("Cannot save " + url + ": there is no document to write.", refusal);
        return std::nullopt;
    }
    // Checked before serializing, so that the writer is not handed a document of another kind.
    if (!row->holds(*resourceDTO.resource)) {
        logRefusal("Cannot save " + url + ": the document is not a " + kind + ".", refusal);
        return std::nullopt;
    }
    std::string failure;
    std::optional<ResourceService::Serialized> serialized =
        ResourceService::serialize(*serializer, resourceDTO, &failure);
    if (!serialized) {
        logRefusal("Could not write " + url + ": " + failure + ". The file keeps its previous content.", refusal);
        return std::nullopt;
    }
    prepared.serialized = std::move(*serialized);
    // The handle's look comes first, then the document's origin, but only if it names this very
    // file. A document with origin a.x that is saved to b.x without a `readFrom` gets an empty
    // look, because what a.x looked like tells nothing about b.x.
    prepared.readFrom = !resourceDTO.readFrom.path.empty()         ? resourceDTO.readFrom
                        : resourceDTO.resource->origin.path == url ? resourceDTO.resource->origin
                                                                   : FileLooks::Look{};
    return prepared;
}

// The builder's part goes before the cached spec. In the other order, a request falling between
// the two could build a spec from the old part and cache it again.
void ProjectService::forgetSavedFile(const document_write::PreparedSave& save) {
    if (save.segments.size() > 2 && save.segments[2] == resource_kind::CIRCUIT) {
        // The file's time and size may not have moved (a second save within the clock's tick, the same length).
        specBuilder->forgetCircuit(save.url);
    }
    if (save.segments.size() > 1) {
        invalidateProjectSpecCache(save.segments[1]);
    }
}
