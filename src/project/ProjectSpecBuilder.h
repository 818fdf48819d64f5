#pragma once

#include "core/files/DiskEntries.h"

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "core/files/FileLooks.h"
#include "model/ProjectSpec.h"
#include "model/ProjectSpecFactory.h"
#include "model/resources/ResourceDTO.h"
#include "model/resources/ResourcePath.h"

class CircuitItemFactory;
class LoadProgress;
class ResourceService;

// Builds project specs from their files, keeping what each circuit file adds to a spec (its part) for as long as
// the file keeps its stamp (identity, size, modification and status change times; the circuit reader reads no block
// source). After a save only the saved circuit is read again; the result is always the spec a build from every file
// would give. Each spec names the files it was read from, as they were looked at before they were read, so that
// whoever holds it can tell whether the files still hold what it describes.
//
// A save can leave a file's stamp as it was (two saves within the file system's clock tick), so the code that writes
// a circuit says so with `forgetCircuit`.
//
// Threads: any thread may call anything. The builder's own lock guards the kept parts only; it is never held while
// a file is read or a spec is assembled, and no other lock is taken.
class ProjectSpecBuilder {
public:
    // What a spec is built from: the project's name and folder, its circuits' complete paths and the circuit folder
    // as it was looked at before it was listed for them (no path when it was not listed).
    struct Sources {
        std::string name;
        std::string url;
        std::vector<ResourcePath> circuits;
        FileLooks::Look circuitFolder;
    };

    ProjectSpecBuilder(ResourceService& resourceService, CircuitItemFactory& circuitItemFactory);

    ProjectSpecBuilder(const ProjectSpecBuilder&) = delete;
    ProjectSpecBuilder& operator=(const ProjectSpecBuilder&) = delete;

    // Why a circuit was left out when its file could not be opened, or its reader gave no reason.
    static constexpr const char* kUnopenedCircuit = "the file could not be opened";
    static constexpr const char* kUnreadCircuit = "the file is damaged or is not a circuit file";

    // The spec of the files as they are now. A circuit that cannot be read is left out, named with why in the spec's
    // left-out circuits, and so is an interface description that cannot be read; both are logged at ERROR. Parts of
    // circuits no longer among the sources are let go. With `progress`, reading stops once it is cancelled and gives
    // nothing, keeping nothing it read; only its cancellation counts here, not its fraction. Raises only what
    // allocation raises.
    std::optional<ProjectSpec> build(const Sources& sources, LoadProgress* progress = nullptr);
    // The signals of the last build of the project in the folder at `projectUrl`, as `build` reads them into a
    // spec: empty when there is no build or its interface description cannot be read (logged as `build` does).
    ProjectInterface readSignals(const std::string& projectUrl) const;
    // Drops the part of the circuit file at `url`, so that the next build reads it again.
    void forgetCircuit(const std::string& url);
    // Drops the parts of every circuit file inside the folder at `projectUrl`.
    void forgetProject(const std::string& projectUrl);

private:
    // What one look at a file told: unknown when the file system could not say, else missing or its stamp.
    using Seen = FileLooks::Look;
    struct Kept {
        Seen circuit; // taken before the file was read
        std::shared_ptr<const CircuitSpecPart> part;
        // Why there is no part, for the user; empty when the read was cancelled.
        std::string refusal;
    };

    // Whether the part still describes the files, the circuit file having been seen as `circuit` now.
    bool isCurrent(const Kept& kept, const Seen& circuit) const;
    // Reads and parses a circuit file into its part; the part is null when the file cannot be read (logged) or the
    // read was cancelled.
    Kept readPart(const std::string& projectName, const ResourcePath& path, const Seen& circuit,
                  LoadProgress* progress) const;
    std::unique_ptr<ResourceDTO> readInterface(const std::string& projectUrl) const;

    ResourceService& resourceService;
    CircuitItemFactory& circuitItemFactory;

    std::mutex partsMutex;
    // By the complete path of the circuit file.
    std::unordered_map<std::string, Kept> parts;
    // Moves on at every forget, so that a part read before it is not kept.
    std::uint64_t generation = 0;
};
