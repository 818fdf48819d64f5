#pragma once

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "core/ResourceCache.h"
#include "model/ProjectSpec.h"
#include "model/resources/ProjectInterface.h"
#include "project/ProjectSpecBuilder.h"

class LoadProgress;

// The specs of the open projects: each built from the project's files on its first request, shared read-only by
// everyone who asks, and kept until `invalidate` says a file of the project changed or, at any request, the files
// it was read from no longer tell what they told then (another program wrote, replaced, removed or put back one of
// them: only their statuses are looked at, nothing is read). The project service owns the cache, asks it for specs
// on its callers' behalf and drops a project's specs whenever it writes, creates, renames, reloads or closes
// something of it. The builder reads the files; the cache decides when to build and who waits.
//
// The cache never looks into the registry of projects: whoever asks for a spec hands it what the spec is built from
// (the project's folder and its circuits' paths), copied out of the registry under the registry's own lock, so that
// the cache, shared with the jobs beside the window (see ProjectReading), holds nothing of the registry.
//
// Threads: any thread may call anything (the GUI thread, a unit's write thread, the workers that build specs in the
// background). The cache's own lock guards the cached specs, the builds under way and the generation. A spec is kept
// only while its files have not changed since its build began: the registry calls `invalidate` after every change to
// a project or its files, which moves the generation on, and a build that began before
// keeps nothing. Neither lock is held while files are read or a spec is built, and the cache never asks the registry
// while holding its own, so the two cannot wait on each other. A request made while another thread builds the same
// spec waits for that build (on the build's own mutex) instead of reading the files again; a request for a spec whose
// files changed since that build began builds it anew.
class ProjectSpecCache {
public:
    // What the spec of the open project of that name is built from; none when no project of that name is open.
    using SourcesOf = std::function<std::optional<ProjectSpecBuilder::Sources>(const std::string& projectName)>;

    // The builder outlives the cache.
    explicit ProjectSpecCache(ProjectSpecBuilder& builder);
    ~ProjectSpecCache();

    ProjectSpecCache(const ProjectSpecCache&) = delete;
    ProjectSpecCache& operator=(const ProjectSpecCache&) = delete;

    // The project's spec, built from what `sourcesOf` gives and cached on first request (never null). Never raises: a
    // part that cannot be read is left out and logged at ERROR. An unknown project gives an empty spec, which is not
    // cached. With `progress`, the request stops once the progress is cancelled and gives null; only its cancellation
    // counts here. `sourcesOf` is called on this thread, within this call only.
    std::shared_ptr<const ProjectSpec> get(const std::vector<std::string>& segments, const SourcesOf& sourcesOf,
                                           LoadProgress* progress = nullptr);
    // The cached spec; null when none is cached, or when its files changed since it was read (it is then dropped).
    // Looks at the statuses of its files, reads none.
    std::shared_ptr<const ProjectSpec> find(const std::vector<std::string>& segments);
    // The cached spec as it is kept, whatever its files tell now: null when none is cached. Looks at no file.
    std::shared_ptr<const ProjectSpec> kept(const std::vector<std::string>& segments) const;
    // Drops the cached spec whose files were found changed, unless another has taken its place meanwhile.
    void dropChanged(const std::vector<std::string>& segments, const std::shared_ptr<const ProjectSpec>& changed);
    // Moves on at every `invalidate` (of any project), not when `find` drops a spec whose files changed.
    std::uint64_t generation() const;
    // The cached spec's signals while its interface description is as it was read, else those of the project's last
    // build read alone, without reading a circuit. Empty
    // for an unknown project (logged at WARNING as `get` logs it) or a project without a build. Never null.
    std::shared_ptr<const ProjectInterface> getSignals(const std::string& projectName, const SourcesOf& sourcesOf);
    // Drops every cached spec of the project, and keeps a build under way from caching what it read.
    void invalidate(const std::string& projectName);

private:
    // One build of a spec under way, which other requests for it wait for.
    struct SpecBuild {
        std::uint64_t generation = 0; // of the cache, when the build started
        std::mutex mutex;
        std::condition_variable ended;
        bool done = false;
        std::shared_ptr<const ProjectSpec> spec; // null when the build was cancelled
    };

    // Builds the spec from the files as they are now; nothing when `progress` was cancelled.
    std::optional<ProjectSpec> buildSpec(const std::vector<std::string>& segments, const SourcesOf& sourcesOf,
                                         LoadProgress* progress);
    // Waits for another request's build; null when it was cancelled, or when `progress` was cancelled first.
    static std::shared_ptr<const ProjectSpec> waitFor(SpecBuild& build, LoadProgress* progress);
    ProjectSpecBuilder& builder;

    mutable std::mutex mutex;
    ResourceCache<const ProjectSpec> specs;
    // Moves on at every drop of cached specs, so that a spec built meanwhile is not cached.
    std::uint64_t cacheGeneration = 0;
    // By cache key.
    std::map<std::string, std::shared_ptr<SpecBuild>> specBuilds;
};
