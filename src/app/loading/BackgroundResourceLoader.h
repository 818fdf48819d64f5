#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "core/LifetimeGuard.h"
#include "project/OpenedResource.h"

class AssetManager;
class LoadProgress;
class ProjectService;
class ResourceDTO;
class UIGraphicsAccesoryBuilder;

// Reads resource files that are too large to read on the GUI thread without the user noticing, each on a worker
// thread of its own, and hands every document to the GUI thread once it is complete.
//
// A load is owned through its progress: the one who started it reads the fraction done from it and cancels it when
// the result is no longer wanted. The worker stops at its next read step then, and its result is dropped. The GUI
// side looks at the running loads every kPollMilliseconds through the asset manager's timer; once a load has finished,
// unless it was cancelled meanwhile, its completion runs, on the GUI thread. No worker is waited for on the GUI thread:
// each is joined once it has ended, off it (see FinishingThreads), as a read stuck on a disk that stalls may not end
// for long. A worker touches only what it shares (the service's reading, see ProjectReading) and the load's own
// state, never this object nor the service.
class BackgroundResourceLoader {
public:
    // Files longer than this are read in the background; shorter ones are read at once.
    static constexpr std::int64_t kBackgroundLoadBytes = 4 * 1024 * 1024;
    static constexpr int kPollMilliseconds = 20;

    // Reads the resource whose file was opened: the three outcomes of `ProjectService::loadResource`. Runs on a worker
    // thread.
    using Reader = std::function<std::unique_ptr<ResourceDTO>(const OpenedResource& resource, LoadProgress&)>;
    // Takes the outcome of a load on the GUI thread.
    using Completion = std::function<void(std::unique_ptr<ResourceDTO>)>;

    // Reads with the project service's reading.
    BackgroundResourceLoader(AssetManager& assetManager, ProjectService& projectService,
                             UIGraphicsAccesoryBuilder& uiBuilder);
    // Reads with `reader`, which must be safe to call from any thread and share all it uses: it may run on after the
    // loader has gone.
    BackgroundResourceLoader(AssetManager& assetManager, ProjectService& projectService,
                             UIGraphicsAccesoryBuilder& uiBuilder, Reader reader);
    // Cancels every load and hands every worker over to be joined off the GUI thread: no completion runs after this.
    ~BackgroundResourceLoader();

    BackgroundResourceLoader(const BackgroundResourceLoader&) = delete;
    BackgroundResourceLoader& operator=(const BackgroundResourceLoader&) = delete;

    // Whether a resource's opened file is long enough to be read in the background.
    static bool isLarge(const OpenedResource& resource);
    // A fresh progress for a load of the resource of a path, weighing reading against building by its kind.
    static std::shared_ptr<LoadProgress> progressFor(const std::vector<std::string>& path);
    // Starts reading the resource whose file was opened (from `ProjectService::openResourceFile`) on a new worker
    // thread, reporting to `progress` (fresh from progressFor). `done` runs once, on the GUI thread, with the outcome,
    // when the read is complete, unless the progress was cancelled before; never inside this call.
    void start(OpenedResource resource, std::shared_ptr<LoadProgress> progress, Completion done);
    // Tells the user that the load of a resource gave no document: its file could not be read (`resource` null) or
    // its reader rejected it (the reader's reason, with its line and column, is given when it has one).
    void reportFailure(const std::vector<std::string>& path, const ResourceDTO* resource);

    // Loads that have not finished yet, cancelled ones among them.
    std::size_t runningCount() const { return jobs.size(); }

private:
    struct Job;

    void poll();
    void schedulePoll();

    AssetManager& assetManager;
    ProjectService& projectService;
    UIGraphicsAccesoryBuilder& uiBuilder;
    Reader reader;
    std::vector<std::unique_ptr<Job>> jobs;
    bool pollScheduled = false;
    // Last: a pending poll does nothing once the loader is gone.
    LifetimeGuard lifetime;
};
