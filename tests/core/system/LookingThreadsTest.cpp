#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "core/system/LookingThreads.h"

namespace {

// What the jobs did, in order, and a gate a job may wait at as a stalled disk holds a read.
struct Jobs {
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<std::string> done;
    bool open = false;

    void mark(const std::string& what) {
        const std::lock_guard<std::mutex> lock(mutex);
        done.push_back(what);
        changed.notify_all();
    }
    void waitAtGate() {
        std::unique_lock<std::mutex> lock(mutex);
        changed.wait(lock, [this] { return open; });
    }
    void openGate() {
        const std::lock_guard<std::mutex> lock(mutex);
        open = true;
        changed.notify_all();
    }
    bool waitFor(std::size_t count) {
        std::unique_lock<std::mutex> lock(mutex);
        return changed.wait_for(lock, std::chrono::seconds(30), [&] { return done.size() >= count; });
    }
    std::vector<std::string> seen() {
        const std::lock_guard<std::mutex> lock(mutex);
        return done;
    }
};

} // namespace

// A look held by one project's disk keeps no other project's looks waiting, and each project's looks keep the order
// they were posted in.
TEST(LookingThreads, AStalledDiskHoldsOnlyItsOwnProjectsLooks) {
    auto jobs = std::make_shared<Jobs>();
    LookingThreads threads;
    threads.of("a").post([jobs] {
        jobs->waitAtGate();
        jobs->mark("a1");
    });
    threads.of("a").post([jobs] { jobs->mark("a2"); });
    threads.of("b").post([jobs] { jobs->mark("b1"); });
    threads.of("b").post([jobs] { jobs->mark("b2"); });

    ASSERT_TRUE(jobs->waitFor(2));
    EXPECT_EQ(jobs->seen(), (std::vector<std::string>{"b1", "b2"}));

    jobs->openGate();
    ASSERT_TRUE(jobs->waitFor(4));
    EXPECT_EQ(jobs->seen(), (std::vector<std::string>{"b1", "b2", "a1", "a2"}));
}

// A project renamed keeps its thread: what was posted under the old name runs before what is posted under the new.
TEST(LookingThreads, ARenamedProjectKeepsItsThreadAndItsOrder) {
    auto jobs = std::make_shared<Jobs>();
    LookingThreads threads;
    LookingThread& before = threads.of("old");
    threads.of("new").post([jobs] { jobs->mark("other"); }); // a thread the new name had before, still held
    ASSERT_TRUE(jobs->waitFor(1));
    before.post([jobs] {
        jobs->waitAtGate();
        jobs->mark("posted as old");
    });
    threads.rename("old", "new");
    EXPECT_EQ(&threads.of("new"), &before);
    threads.of("new").post([jobs] { jobs->mark("posted as new"); });
    jobs->openGate();
    ASSERT_TRUE(jobs->waitFor(3));
    EXPECT_EQ(jobs->seen(), (std::vector<std::string>{"other", "posted as old", "posted as new"}));
    EXPECT_NE(&threads.of("old"), &before);
}

// In tests the looks run where they are posted, for threads made before and after the switch.
TEST(LookingThreads, InlineLooksRunAtOnceOnEveryThread) {
    LookingThreads threads;
    LookingThread& early = threads.of("early");
    threads.runInline();
    std::vector<std::string> done;
    early.post([&done] { done.push_back("early"); });
    threads.of("late").post([&done] { done.push_back("late"); });
    EXPECT_EQ(done, (std::vector<std::string>{"early", "late"}));
}

// A project closed while a look at its disk is stuck: a project opened later under its name (from another folder) looks
// on a thread of its own, while the stuck look keeps its thread for those who hold it and ends there.
TEST(LookingThreads, ARetiredThreadHoldsNoLookMadeUnderItsNameAfter) {
    auto jobs = std::make_shared<Jobs>();
    LookingThreads threads;
    LookingThread& closed = threads.of("a");
    closed.post([jobs] {
        jobs->waitAtGate();
        jobs->mark("stuck");
    });
    threads.retire("a");
    threads.of("a").post([jobs] { jobs->mark("reopened"); });
    ASSERT_TRUE(jobs->waitFor(1));
    EXPECT_EQ(jobs->seen(), (std::vector<std::string>{"reopened"}));
    EXPECT_NE(&threads.of("a"), &closed);

    closed.post([jobs] { jobs->mark("held on"); });
    jobs->openGate();
    ASSERT_TRUE(jobs->waitFor(3));
    EXPECT_EQ(jobs->seen(), (std::vector<std::string>{"reopened", "stuck", "held on"}));
}
