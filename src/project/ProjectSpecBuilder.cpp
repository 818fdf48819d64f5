/*
 * Builds a project's spec from its circuit files and the build's interface description, keeping
 * the part made from each circuit so that a later build parses only what changed. A build looks at
 * the files, copies the kept parts out, parses the missing or stale ones, stores the fresh ones
 * and assembles the spec with the looks it rests on. The parts and a generation counter share one
 * mutex, which is not held while files are read. Forgetting moves the generation on, so that a
 * build under way does not store what it read before.
 */
#include "project/ProjectSpecBuilder.h"

#include <algorithm>
#include <exception>
#include <unordered_set>
#include <utility>

#include "core/LoadProgress.h"
#include "core/Logger.h"
#include "core/files/DiskEntries.h"
#include "model/factories/CircuitItemFactory.h"
#include "model/files/build/ProjectInterfaceParser.h"
#include "model/files/designs/StudioCircuitParser.h"
#include "model/resources/BuildLayout.h"
#include "model/resources/Circuit.h"
#include "model/resources/ProjectInterface.h"
#include "project/ResourceService.h"

ProjectSpecBuilder::ProjectSpecBuilder(ResourceService& resourceService, CircuitItemFactory& circuitItemFactory)
    : resourceService(resourceService), circuitItemFactory(circuitItemFactory) {}

// Gives nothing only when cancelled. A circuit that cannot be read is named in the spec as left
// out, and an interface that cannot be read leaves the spec without one.
std::optional<ProjectSpec> ProjectSpecBuilder::build(const Sources& sources, LoadProgress* progress) {
    const auto cancelled = [progress] { return progress != nullptr && progress->isCancelled(); };
    // Each circuit file is looked at before anything is read: a file changed after the look is read again by the
    // next build, since its time or size no longer match.
    struct Work {
        std::string url;
        Seen seen;
        Kept kept;
        bool read = false;
    };
    // work[i] belongs to sources.circuits[i] down to the end of the method, so neither list may be
    // reordered or shortened on its own.
    std::vector<Work> work(sources.circuits.size());
    for (std::size_t i = 0; i < work.size(); ++i) {
        work[i].url = sources.circuits[i].getUrl();
        work[i].seen = FileLooks::lookAt(work[i].url);
    }
    std::uint64_t startGeneration = 0;
    {
        // The generation and the kept parts are taken under one lock, so a forget comes either
        // before both or after both, and in the second case the comparison further down notices
        // it.
        std::lock_guard<std::mutex> lock(partsMutex);
        startGeneration = generation;
        for (Work& item : work) {
            if (const auto found = parts.find(item.url); found != parts.end()) {
                item.kept = found->second;
            }
        }
    }
    for (std::size_t i = 0; i < work.size(); ++i) {
        Work& item = work[i];
        // Cancellation is asked about only before a read, since reusing a kept part costs next to
        // nothing.
        if (!item.kept.part || !isCurrent(item.kept, item.seen)) {
            if (cancelled()) {
                return std::nullopt;
            }
            item.kept = readPart(sources.name, sources.circuits[i], item.seen, progress);
            item.read = true;
        }
    }
    // Catches a cancellation during the last read. That read returns neither a part nor a refusal,
    // and without this check its circuit would be listed as left out for no reason.
    if (cancelled()) {
        return std::nullopt;
    }
    {
        std::lock_guard<std::mutex> lock(partsMutex);
        // A part read before a forget may hold what the file had before the save that the forget announced.
        const bool keepRead = generation == startGeneration;
        std::unordered_set<std::string> current;
        for (Work& item : work) {
            current.insert(item.url);
            // A part whose look is unknown or has no stamp would never pass isCurrent, so storing
            // it would gain nothing.
            const bool keepable = item.kept.part && item.kept.circuit.known && item.kept.circuit.stamp;
            // The counter is shared by all projects. If it was 7 at the start and a save elsewhere
            // made it 8, the fresh parts still go into this spec but are not stored, and the next
            // build reads those files again.
            if (item.read && keepRead && keepable) {
                parts.insert_or_assign(item.url, item.kept);
            }
        }
        // Circuits deleted or renamed away are let go.
        const std::string folder = sources.url + "/";
        for (auto it = parts.begin(); it != parts.end();) {
            // The trailing slash keeps other projects' parts out of this: with the folder
            // "/w/lamp/", a part under "/w/lamp2/" does not match and stays.
            const bool inProject = it->first.compare(0, folder.size(), folder) == 0;
            it = inProject && current.count(it->first) == 0 ? parts.erase(it) : std::next(it);
        }
    }

    std::vector<ProjectSpecFactory::PlacedPart> placed;
    placed.reserve(work.size());
    for (std::size_t i = 0; i < work.size(); ++i) {
        if (work[i].kept.part) {
            placed.push_back({sources.circuits[i], work[i].kept.part});
        }
    }
    // Looked at before it is read, as the circuits were.
    FileLooks buildFiles;
    buildFiles.add(build_layout::interfacePath(sources.url));
    const std::unique_ptr<ResourceDTO> interfaceDTO = readInterface(sources.url);
    // The cast holds because readInterface returns only a handle whose document is a
    // ProjectInterface. The pointer is borrowed from `interfaceDTO`, which has to outlive the
    // assembling.
    const auto* interface = interfaceDTO ? static_cast<const ProjectInterface*>(interfaceDTO->resource.get()) : nullptr;
    ProjectSpec spec = ProjectSpecFactory().assemble(sources.name, sources.url, placed, interface);
    if (!sources.circuitFolder.path.empty()) {
        spec.circuitFolder.add(sources.circuitFolder);
    }
    // The looks of left-out circuits are added too, so that repairing such a file counts as a
    // change. `seen` is moved from here, and only `kept` is used afterwards.
    for (Work& item : work) {
        spec.circuitFiles.add(std::move(item.seen));
    }
    spec.buildFiles = std::move(buildFiles);
    // Named in the spec, so that whoever shows what it counts can say what it does not.
    for (std::size_t i = 0; i < work.size(); ++i) {
        if (!work[i].kept.part) {
            spec.leftOutCircuits.push_back({sources.circuits[i].getName(), work[i].kept.refusal});
        }
    }
    std::sort(spec.leftOutCircuits.begin(), spec.leftOutCircuits.end(),
              [](const LeftOutCircuit& a, const LeftOutCircuit& b) { return a.name < b.name; });
    return spec;
}

// Returns a copy, since the handle that owns the document ends with the call; an empty interface
// stands for a missing or unreadable one.
ProjectInterface ProjectSpecBuilder::readSignals(const std::string& projectUrl) const {
    const std::unique_ptr<ResourceDTO> interfaceDTO = readInterface(projectUrl);
    return interfaceDTO ? static_cast<const ProjectInterface&>(*interfaceDTO->resource) : ProjectInterface();
}

void ProjectSpecBuilder::forgetCircuit(const std::string& url) {
    std::lock_guard<std::mutex> lock(partsMutex);
    parts.erase(url);
    // Moves on even when no part was kept under the url, because a build under way may be reading
    // that file right now.
    ++generation;
}

void ProjectSpecBuilder::forgetProject(const std::string& projectUrl) {
    std::lock_guard<std::mutex> lock(partsMutex);
    const std::string folder = projectUrl + "/";
    for (auto it = parts.begin(); it != parts.end();) {
        it = it->first.compare(0, folder.size(), folder) == 0 ? parts.erase(it) : std::next(it);
    }
    ++generation;
}

bool ProjectSpecBuilder::isCurrent(const Kept& kept, const Seen& circuit) const {
    // Unknown is never taken as unchanged here: the file is simply read again.
    return circuit.known && circuit.stamp && kept.circuit == circuit;
}

// Ends in one of three ways: a part, a refusal without a part, or neither when cancelled. The look
// stored with it is the one taken before the read, so a later change to the file shows up as a
// difference.
ProjectSpecBuilder::Kept ProjectSpecBuilder::readPart(const std::string& projectName, const ResourcePath& path,
                                                      const Seen& circuit, LoadProgress* progress) const {
    Kept kept;
    kept.circuit = circuit;
    StudioCircuitParser parser(&circuitItemFactory);
    std::unique_ptr<ResourceDTO> dto = resourceService.load(parser, path.getUrl(), progress);
    if (progress != nullptr && progress->isCancelled()) {
        return kept; // not read, which says nothing about the file
    }
    // The document was just read and is shared with nobody: the part takes it over, named by its path, so that every
    // spec shares it.
    std::shared_ptr<Circuit> read = dto ? std::dynamic_pointer_cast<Circuit>(dto->resource) : nullptr;
    if (read == nullptr) {
        // No handle, or an unopened file without a reason of its own, gets the general text for
        // unopened circuits. Otherwise the reader's refusal is used, or the text for unread
        // circuits when it gave none, as for a document that is not a Circuit.
        if (!dto || (dto->unopened && dto->refusal.empty())) {
            kept.refusal = kUnopenedCircuit;
        } else {
            kept.refusal = dto->refusal.empty() ? kUnreadCircuit : dto->refusal;
        }
        ostrel::log << ostrel::ERROR << "The circuit " << path.getName() << " of project " << projectName
                    << " could not be read; the project's spec leaves it out: " << kept.refusal << std::endl;
        return kept;
    }
    // Set before the document is handed over, since the part is const from then on and shared
    // between specs.
    read->path = path;
    kept.part = std::make_shared<const CircuitSpecPart>(ProjectSpecFactory().makePart(std::move(read)));
    return kept;
}

std::unique_ptr<ResourceDTO> ProjectSpecBuilder::readInterface(const std::string& projectUrl) const {
    const std::string interfaceUrl = build_layout::interfacePath(projectUrl);
    bool built = false;
    if (const EntryResult looked = ostrel::disk_entries::pathExists(interfaceUrl, built); !looked.ok()) {
        ostrel::log << ostrel::ERROR << "The build's interface description " << interfaceUrl
                    << " could not be read: " << looked.message() << std::endl;
        return nullptr;
    }
    // A project that was never built is an ordinary case, so nothing is logged.
    if (!built) {
        return nullptr;
    }
    // An exception from the parser is logged and ends here, so that a bad interface description
    // does not cost the spec its circuits.
    try {
        ProjectInterfaceParser parser;
        std::unique_ptr<ResourceDTO> interfaceDTO = resourceService.load(parser, interfaceUrl);
        if (interfaceDTO && dynamic_cast<const ProjectInterface*>(interfaceDTO->resource.get()) != nullptr) {
            return interfaceDTO;
        }
        ostrel::log << ostrel::ERROR << "The build's interface description " << interfaceUrl
                    << " could not be read; the project's spec has no signals." << std::endl;
    } catch (const std::exception& error) {
        ostrel::log << ostrel::ERROR << "The build's interface description " << interfaceUrl
                    << " could not be read: " << error.what() << std::endl;
    }
    return nullptr;
}
