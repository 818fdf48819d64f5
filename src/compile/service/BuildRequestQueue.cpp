/*
 * Runs posted requests on one worker thread, which sleeps on `posted` until there is work or the
 * queue closes. The mutex guards `waiting` and `closed`, and is not held while a request runs.
 */
#include "compile/service/BuildRequestQueue.h"

#include <deque>
#include <utility>

BuildRequestQueue::~BuildRequestQueue() {
    close();
}

void BuildRequestQueue::post(std::function<void()> request) {
    queue({std::move(request), false});
}

void BuildRequestQueue::postToFinish(std::function<void()> request) {
    queue({std::move(request), true});
}

void BuildRequestQueue::queue(Request request) {
    std::lock_guard<std::mutex> lock(mutex);
    if (closed) {
        return;
    }
    // Started before the request is queued, so a failed start leaves nothing in `waiting`.
    if (!thread.joinable()) {
        thread = std::thread([this] { serve(); });
    }
    waiting.push_back(std::move(request));
    posted.notify_one();
}

void BuildRequestQueue::close() {
    {
        std::lock_guard<std::mutex> lock(mutex);
        closed = true;
        std::erase_if(waiting, [](const Request& request) { return !request.finishes; });
    }
    posted.notify_one();
    // Joined without the lock, which serve() needs to finish. A second close() finds nothing to
    // join.
    if (thread.joinable()) {
        thread.join();
    }
}

bool BuildRequestQueue::closing() const {
    std::lock_guard<std::mutex> lock(mutex);
    return closed;
}

void BuildRequestQueue::serve() {
    for (;;) {
        std::function<void()> request;
        {
            std::unique_lock<std::mutex> lock(mutex);
            posted.wait(lock, [this] { return closed || !waiting.empty(); });
            // Empty here means closed: what close() left in `waiting` is run first.
            if (waiting.empty()) {
                return;
            }
            request = std::move(waiting.front().run);
            waiting.pop_front();
        }
        request();
    }
}
