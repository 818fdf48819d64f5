#include "compile/service/BuildRequestQueue.h"

#include <utility>

BuildRequestQueue::~BuildRequestQueue() {
    close();
}

void BuildRequestQueue::post(std::function<void()> request) {
    std::lock_guard<std::mutex> lock(mutex);
    if (closed) {
        return;
    }
    if (!thread.joinable()) {
        thread = std::thread([this] { run(); });
    }
    waiting.push_back(std::move(request));
    posted.notify_one();
}

void BuildRequestQueue::close() {
    {
        std::lock_guard<std::mutex> lock(mutex);
        closed = true;
        waiting.clear();
    }
    posted.notify_one();
    if (thread.joinable()) {
        thread.join();
    }
}

void BuildRequestQueue::run() {
    for (;;) {
        std::function<void()> request;
        {
            std::unique_lock<std::mutex> lock(mutex);
            posted.wait(lock, [this] { return closed || !waiting.empty(); });
            if (closed) {
                return;
            }
            request = std::move(waiting.front());
            waiting.pop_front();
        }
        request();
    }
}
