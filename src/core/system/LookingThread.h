#pragma once

#include <atomic>
#include <functional>

#include "core/system/WorkerPool.h"

// A thread beside the window's that looks at one project's files for those who follow them (the explorer, the project
// page, the resource tabs; one thread for each project, see LookingThreads): statuses and listings of a disk that may
// stall for minutes (a network share that stops answering) must never keep the window waiting. Jobs run one at a time
// in the order they were posted; each hands its answer back on its own (see BesideWindow), the thread holds none.
//
// Started with the first job. Its owner going drops the jobs still waiting; one under way, perhaps stuck on a stalled
// disk, ends by itself and is joined off the owner's thread (see FinishingThreads). A job therefore shares what it
// works on (or copies it), and touches nothing of its poster after its last disk call.
//
// `inlineForTests` runs every job at once on the poster's thread: the logic of those who post can be tested step by
// step on a virtual clock.
class LookingThread {
public:
    explicit LookingThread(bool inlineForTests = false) : inlineJobs(inlineForTests) {}

    LookingThread(const LookingThread&) = delete;
    LookingThread& operator=(const LookingThread&) = delete;

    // Queues the job; always from the same thread (the window's). A job that raises is dropped with its answer.
    void post(std::function<void()> job);
    // Runs every job on the poster's thread from now on; a job already queued still runs beside.
    void runInline() { inlineJobs = true; }

private:
    std::atomic<bool> inlineJobs;
    // One thread: the jobs run in the order they were posted. Going, it drops those not begun and waits for none.
    WorkerPool thread{1};
};
