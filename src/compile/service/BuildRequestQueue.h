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
    // As post, but close() runs it still if it has not begun: for work the user has been told is under way that
    // asks nothing of the service (a result taken from it and being kept).
    void postToFinish(std::function<void()> request);
    // Drops the requests not yet begun, except those posted to finish, runs those, and joins the thread.
    void close();
    // Whether close() has begun: nothing posted from then on is taken.
    bool closing() const;

private:
    struct Request {
        std::function<void()> run;
        bool finishes = false;
    };

    void queue(Request request);
    void serve();

    mutable std::mutex mutex;
    std::condition_variable posted;
    std::deque<Request> waiting;
    bool closed = false;
    std::thread thread;
};
