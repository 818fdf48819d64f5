// The queue of a build's requests as the build is let go: what asks the service is dropped, what the user was told is
// under way (a result being kept) still runs.
#include "compile/service/BuildRequestQueue.h"

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

// A request runs while a poll is under way; then the build is let go, before the queue has begun the requests posted
// behind it: the next poll is dropped, the keep of the result runs, and the close returns once it has.
TEST(BuildRequestQueueTest, ALetGoBeforeAKeepBeginsStillRunsItAndDropsThePollsBehind) {
    BuildRequestQueue queue;
    std::promise<void> pollMayEnd;
    std::promise<void> polling;
    std::vector<std::string> ran;
    std::mutex ranMutex;
    const auto note = [&](const char* what) {
        const std::lock_guard<std::mutex> lock(ranMutex);
        ran.emplace_back(what);
    };
    queue.post([&, ends = pollMayEnd.get_future().share()] {
        polling.set_value();
        ends.wait();
        note("poll");
    });
    polling.get_future().wait();
    queue.post([&] { note("next poll"); });
    queue.postToFinish([&] { note("keep"); });

    std::thread closing([&] { queue.close(); });
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!queue.closing() && std::chrono::steady_clock::now() < until) {
        std::this_thread::yield();
    }
    EXPECT_TRUE(queue.closing()) << "the close did not begin";
    pollMayEnd.set_value();
    closing.join();
    EXPECT_EQ(ran, (std::vector<std::string>{"poll", "keep"}));

    // Nothing is taken once closed.
    queue.postToFinish([&] { note("late"); });
    queue.close();
    EXPECT_EQ(ran.size(), 2u);
}

} // namespace
