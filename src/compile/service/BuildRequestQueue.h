#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

// The requests of one build to the build service, run one after another in the order they were posted, on a thread
// of the queue's own that the first post starts: the window's thread hands a request over and never waits on the
// service. A request must not throw. Whoever posts ends a request that waits on the service (CloudClient::abort)
// before close(), which otherwise waits for it.
class BuildRequestQueue {
public:
    BuildRequestQueue() = default;
    // close()
    ~BuildRequestQueue();

    BuildRequestQueue(const BuildRequestQueue&) = delete;
    BuildRequestQueue& operator=(const BuildRequestQueue&) = delete;

    // Queues the request behind those posted before it. Throws std::system_error when the thread cannot be started;
    // the request is then not queued. Dropped after close().
    void post(std::function<void()> request);
    // Drops the requests not yet begun, waits for the one running and joins the thread.
    void close();

private:
    void run();

    std::mutex mutex;
    std::condition_variable posted;
    std::deque<std::function<void()>> waiting;
    bool closed = false;
    std::thread thread;
};
