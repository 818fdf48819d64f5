#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/BesideWindow.h"
#include "core/LifetimeGuard.h"
#include "core/system/FinishingThreads.h"

class AssetManager;
class LoadProgress;
class ProjectService;
struct ProjectSpec;

// Gets a project's spec for the GUI thread without making it wait while the project's circuits are read, nor while
// their files are looked at: a spec the project service has cached is handed over once a look beside the window has
// found its files unchanged (see request), any other is built on a worker thread of this reader's, which also looks at
// the statuses of its files before handing it over.
//
// The GUI side looks at the worker every kPollMilliseconds through the asset manager's timer and, once it has
// finished, registers what it found in the project's folders (see SpecSourcesCopy) and hands the spec over, on the GUI
// thread. Destroying the reader cancels the build and never waits for the worker, which may be stuck on a disk that
// stalls: it ends by itself, and is joined off the window's thread (see FinishingThreads); nothing is handed over
// afterwards. The worker touches only what it shares: the service's reading (see ProjectReading), what it needs of the
// registry copied out before it starts, and the build's own state.
class ProjectSpecReader {
public:
    static constexpr int kPollMilliseconds = 20;

    // Takes the spec on the GUI thread; never null.
    using Completion = std::function<void(std::shared_ptr<const ProjectSpec>)>;

    // The spec of the project path ("projects", P). The service must outlive the reader; no worker needs it to.
    ProjectSpecReader(AssetManager& assetManager, ProjectService& projectService, std::vector<std::string> path);
    ~ProjectSpecReader();

    ProjectSpecReader(const ProjectSpecReader&) = delete;
    ProjectSpecReader& operator=(const ProjectSpecReader&) = delete;

    // Hands the spec to `done`: a spec the service has cached once a look beside the window has found its files as
    // they were (within this call only where that look runs at once, see LookingThread), any other once the worker
    // has built it (never within this call). While either is under way, the reader is reading. The spec handed over
    // was read after the request was made or describes the files as they were then: a request made while a build
    // runs is answered by that build only while the studio has changed no file since it began (see
    // ProjectService::specGeneration); one made after a change waits for a build started once the running one has
    // ended. Whatever it answers, a spec is handed over only while its files still tell what they told when it was
    // read; a file another program changed meanwhile has them read again first. Requests answered by one build are
    // answered in the order they were made.
    void request(Completion done);
    // Whether a build runs whose spec has not been handed over yet.
    bool isReading() const { return reading; }
    // Whether a request made now would be answered by a build under way or already due, without starting another:
    // a build runs that began after the files last changed, or requests wait for the build that follows it.
    bool answersCurrentFiles() const;

private:
    struct Build;

    void start();
    void poll();
    // Hands the finished build's spec to the requests it answers.
    void handOver();
    // Hands the worker over to be joined once it has ended, off the window's thread.
    void letWorkerGo();

    AssetManager& assetManager;
    ProjectService& projectService;
    std::vector<std::string> path;
    // Answered by the running build.
    std::vector<Completion> waiting;
    // Made after the files changed during the running build: answered by a build started once it has ended.
    std::vector<Completion> afterChange;
    std::shared_ptr<Build> build;
    finishing_threads::Worker worker;
    // The looks at a cached spec's files (see request).
    BesideWindow<bool> cacheLooks;
    bool reading = false;
    // Last: a pending poll does nothing once the reader is gone.
    LifetimeGuard lifetime;
};
