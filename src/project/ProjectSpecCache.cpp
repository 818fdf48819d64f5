#include "project/ProjectSpecCache.h"

#include <chrono>
#include <exception>
#include <utility>

#include "core/LoadProgress.h"
#include "core/Logger.h"

namespace {

const char* const PROJECTS = "projects";

} // namespace

ProjectSpecCache::ProjectSpecCache(ProjectSpecBuilder& builder) : builder(builder) {}

ProjectSpecCache::~ProjectSpecCache() = default;

std::shared_ptr<const ProjectSpec> ProjectSpecCache::get(const std::vector<std::string>& segments,
                                                         const SourcesOf& sourcesOf, LoadProgress* progress) {
    std::string key; // of the builds under way, once the cache has missed
    for (;;) {
        if (std::shared_ptr<const ProjectSpec> cached = find(segments)) {
            return cached;
        }
        std::shared_ptr<SpecBuild> build;
        bool joined = false;
        {
            std::lock_guard<std::mutex> lock(mutex);
            if (specs.contains(segments)) {
                continue; // put there since the look above: looked at in its turn
            }
            if (key.empty()) {
                key = ResourceCache<const ProjectSpec>::pathToHash(segments);
            }
            // A build started before the files last changed would not give their spec.
            const auto running = specBuilds.find(key);
            joined = running != specBuilds.end() && running->second->generation == cacheGeneration;
            if (joined) {
                build = running->second;
            } else {
                build = std::make_shared<SpecBuild>();
                build->generation = cacheGeneration;
                specBuilds.insert_or_assign(key, build);
            }
        }
        if (joined) {
            if (std::shared_ptr<const ProjectSpec> spec = waitFor(*build, progress)) {
                // That build looked at the files before this request: one another program changed since is read
                // again (its spec, should it be cached, is dropped by the look above).
                if (spec->matchesDisk()) {
                    return spec;
                }
                continue;
            }
            if (progress != nullptr && progress->isCancelled()) {
                return nullptr;
            }
            continue; // the other request gave up: build it here
        }

        // Whatever happens, the build ends for those who wait for it, with the spec or without.
        std::shared_ptr<const ProjectSpec> spec;
        const auto end = [&] {
            {
                std::lock_guard<std::mutex> lock(mutex);
                // Not cached when the project is unknown, or when the files changed (or the project was closed) while
                // it was built: a later request then builds it from the new files.
                const bool known = spec && !spec->projectName.empty();
                if (known && build->generation == cacheGeneration) {
                    specs.put(segments, spec);
                }
                if (const auto running = specBuilds.find(key);
                    running != specBuilds.end() && running->second == build) {
                    specBuilds.erase(running);
                }
            }
            {
                std::lock_guard<std::mutex> ended(build->mutex);
                build->spec = spec;
                build->done = true;
            }
            build->ended.notify_all();
        };
        try {
            if (std::optional<ProjectSpec> built = buildSpec(segments, sourcesOf, progress)) {
                spec = std::make_shared<const ProjectSpec>(std::move(*built));
            }
        } catch (...) {
            spec.reset();
            end();
            throw;
        }
        end();
        return spec;
    }
}

std::shared_ptr<const ProjectSpec> ProjectSpecCache::waitFor(SpecBuild& build, LoadProgress* progress) {
    // A waiter that may be cancelled looks at its progress now and then; the build's end wakes it at once.
    constexpr auto kCancelCheck = std::chrono::milliseconds(20);
    std::unique_lock<std::mutex> lock(build.mutex);
    while (!build.done) {
        if (progress == nullptr) {
            build.ended.wait(lock);
        } else if (progress->isCancelled()) {
            return nullptr;
        } else {
            build.ended.wait_for(lock, kCancelCheck);
        }
    }
    return build.spec;
}

std::shared_ptr<const ProjectSpec> ProjectSpecCache::find(const std::vector<std::string>& segments) {
    std::shared_ptr<const ProjectSpec> cached = kept(segments);
    // Looked at without the lock: statuses only, but a disk may be slow to give them.
    if (!cached || cached->matchesDisk()) {
        return cached;
    }
    dropChanged(segments, cached);
    return nullptr;
}

std::shared_ptr<const ProjectSpec> ProjectSpecCache::kept(const std::vector<std::string>& segments) const {
    std::lock_guard<std::mutex> lock(mutex);
    return specs.get(segments);
}

void ProjectSpecCache::dropChanged(const std::vector<std::string>& segments,
                                   const std::shared_ptr<const ProjectSpec>& changed) {
    ostrel::log << ostrel::INFO << "The files of project " << changed->projectName
                << " changed since its spec was read; it is read again." << std::endl;
    std::lock_guard<std::mutex> lock(mutex);
    // Unless another request has already put a newer spec in its place.
    if (const auto entry = specs.entries.find(ResourceCache<const ProjectSpec>::pathToHash(segments));
        entry != specs.entries.end() && entry->second == changed) {
        specs.entries.erase(entry);
    }
}

std::uint64_t ProjectSpecCache::generation() const {
    std::lock_guard<std::mutex> lock(mutex);
    return cacheGeneration;
}

std::shared_ptr<const ProjectInterface> ProjectSpecCache::getSignals(const std::string& projectName,
                                                                     const SourcesOf& sourcesOf) {
    std::shared_ptr<const ProjectSpec> cached;
    {
        std::lock_guard<std::mutex> lock(mutex);
        cached = specs.get({PROJECTS, projectName});
    }
    // Only while the build's files are as they were read: the spec's circuits play no part here.
    if (cached && cached->buildFiles.matchDisk()) {
        return std::shared_ptr<const ProjectInterface>(cached, &cached->interface);
    }
    const std::optional<ProjectSpecBuilder::Sources> sources = sourcesOf(projectName);
    if (!sources) {
        ostrel::log << ostrel::WARNING << "No open project named " << projectName << "; its spec is empty."
                    << std::endl;
        return std::make_shared<const ProjectInterface>();
    }
    return std::make_shared<const ProjectInterface>(builder.readSignals(sources->url));
}

void ProjectSpecCache::invalidate(const std::string& projectName) {
    std::lock_guard<std::mutex> lock(mutex);
    specs.removeByPrefix({PROJECTS, projectName});
    ++cacheGeneration;
}

std::optional<ProjectSpec> ProjectSpecCache::buildSpec(const std::vector<std::string>& segments,
                                                       const SourcesOf& sourcesOf, LoadProgress* progress) {
    const std::string name = segments.size() >= 2 ? segments[1] : std::string();
    ostrel::log << ostrel::INFO << "Getting project spec for project: " << name << std::endl;
    const std::optional<ProjectSpecBuilder::Sources> found =
        segments.size() >= 2 && segments[0] == PROJECTS ? sourcesOf(name) : std::nullopt;
    if (!found) {
        ostrel::log << ostrel::WARNING << "No open project named " << name << "; its spec is empty." << std::endl;
        ProjectSpec unread;
        unread.readFailure = "the project \"" + name + "\" is not open in the studio";
        return unread;
    }
    const ProjectSpecBuilder::Sources& sources = *found;
    try {
        return builder.build(sources, progress);
    } catch (const std::exception& error) {
        ostrel::log << ostrel::ERROR << "Error building the spec of project " << name << ": " << error.what()
                    << std::endl;
    }
    ProjectSpec spec;
    spec.projectName = sources.name;
    spec.projectUrl = sources.url;
    return spec;
}
