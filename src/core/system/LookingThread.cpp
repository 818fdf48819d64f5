#include "core/system/LookingThread.h"

#include <utility>

void LookingThread::post(std::function<void()> job) {
    if (!inlineJobs) {
        // A job never holds the pool's lock across a look: the window posts while a disk stalls. Without a thread to be
        // had, the look runs here, as before there was one.
        thread.post(std::move(job));
        return;
    }
    try {
        job();
    } catch (...) {
    }
}
