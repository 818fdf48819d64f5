#include "app/loading/ProjectSpecReader.h"

#include <cstdint>
#include <exception>
#include <iterator>
#include <new>
#include <optional>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include "core/LoadProgress.h"
#include "core/Logger.h"
#include "core/SystemErrorText.h"
#include "core/system/FinishingThreads.h"
#include "model/ProjectSpec.h"
#include "project/ProjectReading.h"
#include "project/ProjectService.h"
#include "project/ProjectSpecCache.h"
#include "ui/AssetManager.h"

struct ProjectSpecReader::Build {
    // The service's spec generation when the build began: a file changed since then may be missing from its spec.
    std::uint64_t generation = 0;
    // Cancelled when the reader goes; completed by the worker once `spec` is written.
    LoadProgress progress;
    std::shared_ptr<const ProjectSpec> spec;
    // Why no spec was built, for the user; empty when that is not known.
    std::string failure;
    // Whether the spec's files still told what they told when it was read, as the worker found them once it had built
    // it: a look at their statuses, made beside the window (a disk may stall).
    bool matchedDisk = false;
    // What the read needs of the registry, copied out before the worker starts (none for a project not open), and what
    // the worker's look at the project's folders found, registered once the worker is over.
    std::optional<SpecSourcesCopy> sources;
    std::vector<FolderFollower::Found> found;
};

ProjectSpecReader::ProjectSpecReader(AssetManager& assetManager, ProjectService& projectService,
                                     std::vector<std::string> path)
    : assetManager(assetManager), projectService(projectService), path(std::move(path)),
      cacheLooks(assetManager, projectService.lookingThread(this->path.size() > 1 ? this->path[1] : std::string())) {}

ProjectSpecReader::~ProjectSpecReader() {
    if (build) {
        build->progress.cancel();
    }
    // Never joined here: a worker stuck on a disk that stalls would hold the window's thread.
    letWorkerGo();
}

void ProjectSpecReader::letWorkerGo() {
    finishing_threads::hand(std::exchange(worker, {}));
}

void ProjectSpecReader::request(Completion done) {
    if (reading) {
        // The running build may have looked at the files before they changed: it does not answer for them.
        (build->generation == projectService.specGeneration() ? waiting : afterChange).push_back(std::move(done));
        return;
    }
    waiting.push_back(std::move(done));
    std::shared_ptr<const ProjectSpec> cached = projectService.keptProjectSpec(path);
    if (!cached) {
        start();
        return;
    }
    reading = true;
    build = std::make_shared<Build>();
    build->generation = projectService.specGeneration();
    // A cached spec is handed over only once a look beside the window has found its files as they were (a disk may
    // stall). The look shares the spec alone: a disk that answers only once the studio has gone finds nothing of it.
    cacheLooks.ask([cached] { return cached->matchesDisk(); },
                   [this, cached](bool holds) {
                       if (!holds) {
                           projectService.dropChangedProjectSpec(path, cached);
                           // Built now, for every request: the build starts after any change made meanwhile.
                           build.reset();
                           waiting.insert(waiting.end(), std::make_move_iterator(afterChange.begin()),
                                          std::make_move_iterator(afterChange.end()));
                           afterChange.clear();
                           start();
                           return;
                       }
                       build->spec = cached;
                       build->matchedDisk = true;
                       handOver();
                   });
}

bool ProjectSpecReader::answersCurrentFiles() const {
    return reading && (!afterChange.empty() || build->generation == projectService.specGeneration());
}

void ProjectSpecReader::start() {
    reading = true;
    build = std::make_shared<Build>();
    // Taken before the worker looks at any file, so that a change it might miss always moves the generation on.
    build->generation = projectService.specGeneration();
    if (path.size() > 1 && path[0] == "projects") {
        build->sources = projectService.copySpecSources(path[1]);
    }
    // Shares all it reads with: the studio may let the service go while a disk keeps the worker waiting.
    std::function<void()> work = [reading = projectService.reading(), path = path, build = build] {
        try {
            std::optional<ProjectSpecBuilder::Sources> sources;
            if (build->sources) {
                build->found = FolderFollower::look(build->sources->round);
                sources = build->sources->after(build->found);
            }
            build->spec = reading->specCache().get(
                path, [&sources](const std::string&) { return sources; }, &build->progress);
            build->matchedDisk = build->spec && build->spec->matchesDisk();
        } catch (const std::bad_alloc&) {
            ostrel::log << ostrel::ERROR << "Not enough memory to build the spec of project "
                        << (path.size() > 1 ? path[1] : std::string()) << std::endl;
            build->failure = "there was not enough memory to read them";
        } catch (const std::exception& error) {
            ostrel::log << ostrel::ERROR << "Error building the spec of project "
                        << (path.size() > 1 ? path[1] : std::string()) << ": "
                        << ostrel::system_error_text::textOf(error) << std::endl;
            build->failure = ostrel::system_error_text::textOf(error);
        } catch (...) {
            ostrel::log << ostrel::ERROR << "Error building the spec of project "
                        << (path.size() > 1 ? path[1] : std::string()) << ": unknown error" << std::endl;
        }
        build->progress.complete();
    };
    try {
        worker = finishing_threads::startWorker(work);
    } catch (const std::system_error& error) {
        // No thread to be had: the spec is built here, and handed over as usual.
        ostrel::log << ostrel::WARNING << "No worker for a project's spec (" << ostrel::system_error_text::textOf(error)
                    << "); building it on the GUI thread." << std::endl;
        work();
    }
    assetManager.executeAfter(kPollMilliseconds, lifetime, [this] { poll(); });
}

void ProjectSpecReader::poll() {
    if (!build->progress.isFinished()) {
        assetManager.executeAfter(kPollMilliseconds, lifetime, [this] { poll(); });
        return;
    }
    letWorkerGo();
    // What the worker found in the project's folders is registered as the explorer's rounds register it.
    if (build->sources) {
        FolderFollower& follower = projectService.folderFollower();
        follower.apply(build->sources->round, build->found);
        const std::weak_ptr<void> alive = lifetime.watch();
        follower.announce();
        if (alive.expired()) {
            return;
        }
    }
    handOver();
}

void ProjectSpecReader::handOver() {
    // Another program may have changed a file after the build looked at it: what it read then is handed to no one,
    // and every request waits for the files to be read again. (The worker looked at their statuses.)
    if (build->spec && !build->matchedDisk) {
        ostrel::log << ostrel::INFO << "The files of project " << build->spec->projectName
                    << " changed while its spec was read; it is read again." << std::endl;
        build.reset();
        reading = false;
        waiting.insert(waiting.end(), std::make_move_iterator(afterChange.begin()),
                       std::make_move_iterator(afterChange.end()));
        afterChange.clear();
        start();
        return;
    }
    // A build that failed leaves the spec of a project that could not be read: empty, but for why.
    std::shared_ptr<const ProjectSpec> spec = build->spec;
    if (!spec) {
        ProjectSpec unread;
        unread.readFailure = build->failure;
        spec = std::make_shared<const ProjectSpec>(std::move(unread));
    }
    build.reset();
    reading = false;
    std::vector<Completion> done = std::move(waiting);
    waiting.clear();
    if (!afterChange.empty()) {
        // Started before the answers go out, so that they see the files being read again and can never be followed
        // by an older spec.
        waiting = std::move(afterChange);
        afterChange.clear();
        start();
    }
    // A completion may ask again, or let the reader go.
    const std::weak_ptr<void> alive = lifetime.watch();
    for (Completion& completion : done) {
        if (alive.expired()) {
            return;
        }
        completion(spec);
    }
}
