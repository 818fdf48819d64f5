/*
 * Reads resource files on worker threads and delivers each outcome from a timer poll. start()
 * makes a job whose worker writes the outcome and then completes the shared progress; poll() takes
 * the jobs with completed progress off the list and runs their completions. The progress is the
 * one signal between the threads, and cancelling it keeps the completion from being called. One
 * timer serves all running jobs and is set again while any is left.
 */
#include "app/loading/BackgroundResourceLoader.h"

#include <exception>
#include <functional>
#include <memory>
#include <system_error>
#include <utility>

#include "core/LoadProgress.h"
#include "core/Logger.h"
#include "core/system/FinishingThreads.h"
#include "model/resources/ResourceDTO.h"
#include "model/resources/ResourceKinds.h"
#include "project/ProjectReading.h"
#include "project/ProjectService.h"
#include "project/RefusalText.h"
#include "ui/AssetManager.h"
#include "ui/MessageKind.h"
#include "ui/UIGraphicsAccesoryBuilder.h"

namespace {

const char* const OPEN_TITLE = "Cannot open";

// How much of a load reading the file stands for (see the kinds' table).
double readShareOf(const std::vector<std::string>& path) {
    // The kind is the third segment, so {"projects", "P"} has none and gets 0.3, as does a kind
    // the table does not know.
    const resource_kind::Row* row = path.size() > 2 ? resource_kind::find(path[2]) : nullptr;
    return row != nullptr ? row->readShare : 0.3;
}

} // namespace

// Progress and outcome are shared with the worker's function, which may still be reading once the
// job has been destroyed.
struct BackgroundResourceLoader::Job {
    std::vector<std::string> path;
    std::shared_ptr<LoadProgress> progress;
    // Written by the worker before it completes the progress; read here only after.
    std::shared_ptr<std::unique_ptr<ResourceDTO>> outcome = std::make_shared<std::unique_ptr<ResourceDTO>>();
    Completion done;
    finishing_threads::Worker worker;
};

BackgroundResourceLoader::BackgroundResourceLoader(AssetManager& assetManager, ProjectService& projectService,
                                                   UIGraphicsAccesoryBuilder& uiBuilder)
    : BackgroundResourceLoader(
          assetManager, projectService, uiBuilder,
          [reading = projectService.reading()](const OpenedResource& resource, LoadProgress& progress) {
              return reading->load(resource, &progress);
          }) {}

BackgroundResourceLoader::BackgroundResourceLoader(AssetManager& assetManager, ProjectService& projectService,
                                                   UIGraphicsAccesoryBuilder& uiBuilder, Reader reader)
    : assetManager(assetManager), projectService(projectService), uiBuilder(uiBuilder), reader(std::move(reader)) {}

// Every load is cancelled before the first worker is handed over, so that they wind down together.
// Their completions are not called, as only poll() does that.
BackgroundResourceLoader::~BackgroundResourceLoader() {
    for (const std::unique_ptr<Job>& job : jobs) {
        job->progress->cancel();
    }
    for (const std::unique_ptr<Job>& job : jobs) {
        // Ends at its next read step, or once the read it waits for comes.
        finishing_threads::hand(std::move(job->worker));
    }
}

bool BackgroundResourceLoader::isLarge(const OpenedResource& resource) {
    return resource.size() > kBackgroundLoadBytes;
}

std::shared_ptr<LoadProgress> BackgroundResourceLoader::progressFor(const std::vector<std::string>& path) {
    return std::make_shared<LoadProgress>(readShareOf(path));
}

// `done` waits for a later poll even when no thread could be started and the file was read right
// here.
void BackgroundResourceLoader::start(OpenedResource resource, std::shared_ptr<LoadProgress> progress, Completion done) {
    auto job = std::make_unique<Job>();
    job->progress = std::move(progress);
    job->path = resource.segments;
    job->done = std::move(done);
    std::function<void()> work = [read = reader, resource = std::move(resource), progress = job->progress,
                                  outcome = job->outcome]() {
        // Nothing may escape: an exception leaving a thread's function ends the program, and
        // skipping complete() would keep poll() waiting for this job for good.
        try {
            *outcome = read(resource, *progress);
        } catch (const std::exception& error) {
            // The readers report their own failures; anything else leaves the load without a document.
            ostrel::log << ostrel::ERROR << "Error loading resource: " << error.what() << std::endl;
        } catch (...) {
            ostrel::log << ostrel::ERROR << "Error loading resource: unknown error" << std::endl;
        }
        // Last, since poll() moves the outcome out once it sees the progress finished. After a
        // failed read the outcome is still null.
        progress->complete();
    };
    try {
        // The file and what it was read with are let go on the worker's thread, not on the one that joins it.
        job->worker = finishing_threads::startWorker(work);
    } catch (const std::system_error& error) {
        // No thread to be had: read here, as a small file is, and deliver as usual.
        ostrel::log << ostrel::WARNING << "No worker for a background load (" << error.what()
                    << "); reading on the GUI thread." << std::endl;
        work();
    }
    jobs.push_back(std::move(job));
    schedulePoll();
}

// A null resource, or a failure without a refusal, gives the bare cause; a file not opened or not
// read adds the refusal in brackets; otherwise the content is blamed. For {"projects", "P", kind,
// "N"} the message names N, then P; a path without a kind says "resource".
void BackgroundResourceLoader::reportFailure(const std::vector<std::string>& path, const ResourceDTO* resource) {
    const std::string name = quotedName(path.empty() ? std::string() : path.back());
    const std::string project = path.size() > 1 ? " of the project " + quotedName(path[1]) : std::string();
    const std::string kind = path.size() > 2 ? resource_kind::wordOf(path[2]) : std::string("resource");
    std::string cause;
    if (resource == nullptr || (resource->failed && resource->refusal.empty())) {
        cause = "its file could not be read.";
    } else if (resource->unopened || (resource->failed && !resource->refusal.empty())) {
        cause = "its file could not be read (" + resource->refusal + ").";
    } else if (resource->refusal.empty()) {
        cause = "its file is damaged or is not a " + kind + " file.";
    } else {
        cause = "its file is damaged or is not a " + kind + " file (" + resource->refusal + ").";
    }
    uiBuilder.showMessage(MessageKind::Error, OPEN_TITLE, "Cannot open " + name + project + ": " + cause);
}

void BackgroundResourceLoader::poll() {
    // Cleared first, or neither the schedulePoll() below nor a start() made by a completion could
    // set the timer again.
    pollScheduled = false;
    struct Finished {
        std::shared_ptr<LoadProgress> progress;
        Completion done;
        std::unique_ptr<ResourceDTO> outcome;
    };
    // Collected here so that no completion runs during the walk: a start() from one would add to
    // the list being walked.
    std::vector<Finished> finished;
    for (auto it = jobs.begin(); it != jobs.end();) {
        Job& job = **it;
        if (!job.progress->isFinished()) {
            ++it;
            continue;
        }
        finishing_threads::hand(std::move(job.worker));
        finished.push_back({job.progress, std::move(job.done), std::move(*job.outcome)});
        it = jobs.erase(it);
    }
    if (!jobs.empty()) {
        schedulePoll();
    }
    // Run last: a completion may start another load, or give up on one that finished with it.
    for (Finished& load : finished) {
        if (!load.progress->isCancelled() && load.done) {
            load.done(std::move(load.outcome));
        }
    }
}

// Of three loads started before the timer fires, only the first sets it; that one poll looks at
// all three.
void BackgroundResourceLoader::schedulePoll() {
    if (pollScheduled) {
        return;
    }
    pollScheduled = true;
    assetManager.executeAfter(kPollMilliseconds, lifetime, [this] { poll(); });
}
