#include "core/system/LookingThread.h"

#include <condition_variable>
#include <deque>
#include <mutex>
#include <system_error>
#include <utility>

#include "core/system/FinishingThreads.h"
#include "core/system/UnlockedJob.h"

struct LookingThread::Shared : unlocked_job::JobQueue {};

LookingThread::LookingThread(bool inlineForTests) : inlineJobs(inlineForTests), shared(std::make_shared<Shared>()) {}

LookingThread::~LookingThread() {
    {
        const std::lock_guard<std::mutex> lock(shared->mutex);
        shared->stopping = true;
        shared->jobs.clear();
    }
    shared->wake.notify_all();
    // Never joined here: a look stuck on a stalled disk would hold the window's thread.
    finishing_threads::hand(std::move(thread), ended);
}

void LookingThread::post(std::function<void()> job) {
    if (!inlineJobs && !thread.joinable()) {
        try {
            ended = std::make_shared<std::atomic<bool>>(false);
            thread = std::thread([held = shared, ended = ended]() mutable {
                work(*held);
                held.reset();
                ended->store(true);
            });
        } catch (const std::system_error&) {
            // No thread to be had: the looks run where they are asked, as before there was one.
            inlineJobs = true;
        }
    }
    if (inlineJobs) {
        try {
            job();
        } catch (...) {
        }
        return;
    }
    {
        const std::lock_guard<std::mutex> lock(shared->mutex);
        shared->jobs.push_back(std::move(job));
    }
    shared->wake.notify_one();
}

void LookingThread::work(Shared& shared) {
    // A job never holds the lock across a look: the window posts while a disk stalls.
    unlocked_job::serve(shared, [] {});
}
