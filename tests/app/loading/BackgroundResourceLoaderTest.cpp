#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "app/loading/BackgroundResourceLoader.h"
#include "core/LoadProgress.h"
#include "model/resources/ResourceDTO.h"
#include "project/ProjectReading.h"
#include "support/DiskGate.h"
#include "support/ManualAssetManager.h"
#include "support/ProjectStack.h"
#include "support/ScriptedAccessoryBuilder.h"

namespace {

using Segments = std::vector<std::string>;
using Loader = BackgroundResourceLoader;

constexpr std::chrono::seconds LOADER_WAIT_LIMIT(30);

// A reader that the test leads through its read step by step: before each step it waits for the test's leave, after
// it reports the step as read. It notices a cancellation while it waits, and then stops.
class SteppedReader {
public:
    static constexpr int kSteps = 4;

    Loader::Reader reader() {
        return [this](const OpenedResource&, LoadProgress& progress) { return read(progress); };
    }

    // Lets the reader take steps up to `step`.
    void allowUpTo(int step) {
        {
            std::lock_guard<std::mutex> lock(mutex);
            allowed = step;
        }
        changed.notify_all();
    }
    // Waits until the reader has taken `step` steps; false when it stopped or the wait ran out first.
    bool waitTaken(int step) {
        std::unique_lock<std::mutex> lock(mutex);
        return changed.wait_for(lock, LOADER_WAIT_LIMIT, [&] { return taken >= step || ended; }) && taken >= step;
    }
    bool stoppedEarly() const {
        std::lock_guard<std::mutex> lock(mutex);
        return ended && taken < kSteps;
    }
    std::thread::id readerThread() const {
        std::lock_guard<std::mutex> lock(mutex);
        return thread;
    }

private:
    std::unique_ptr<ResourceDTO> read(LoadProgress& progress) {
        std::unique_lock<std::mutex> lock(mutex);
        thread = std::this_thread::get_id();
        for (int step = 1; step <= kSteps; ++step) {
            // The cancellation is a flag, not a notification: look at it now and then while waiting.
            while (allowed < step && !progress.isCancelled()) {
                changed.wait_for(lock, std::chrono::milliseconds(1));
            }
            if (progress.isCancelled()) {
                break;
            }
            progress.reportRead(static_cast<std::uint64_t>(step), kSteps);
            taken = step;
            changed.notify_all();
        }
        ended = true;
        changed.notify_all();
        return std::make_unique<ResourceDTO>(std::make_shared<Resource>());
    }

    mutable std::mutex mutex;
    std::condition_variable changed;
    int allowed = 0;
    int taken = 0;
    bool ended = false;
    std::thread::id thread;
};

// What the completion of a load saw.
struct Arrivals {
    int count = 0;
    bool document = false;
    std::thread::id thread;

    Loader::Completion completion() {
        return [this](std::unique_ptr<ResourceDTO> resource) {
            ++count;
            document = resource && resource->resource;
            thread = std::this_thread::get_id();
        };
    }
};

class BackgroundResourceLoaderTest : public testing::Test, public ostrel_test::ProjectStack {
protected:
    const Segments path{"projects", "demo", "log", "run"};
    ostrel_test::ManualAssetManager assets;
    ostrel_test::ScriptedAccessoryBuilder accessories;
    SteppedReader stepped;
};

} // namespace

TEST_F(BackgroundResourceLoaderTest, ALoadRunsOnAWorkerAndArrivesOnlyWhenTheEventPumpRuns) {
    Loader loader(assets, projectService, accessories, stepped.reader());
    Arrivals arrived;
    const std::shared_ptr<LoadProgress> progress = Loader::progressFor(path);
    loader.start(projectService.openResourceFile(path), progress, arrived.completion());
    EXPECT_EQ(progress->fraction(), 0.0);
    EXPECT_EQ(loader.runningCount(), 1u);

    std::vector<double> seen{progress->fraction()};
    for (int step = 1; step < SteppedReader::kSteps; ++step) {
        stepped.allowUpTo(step);
        ASSERT_TRUE(stepped.waitTaken(step));
        seen.push_back(progress->fraction());
        // The pump runs while the read goes on: nothing arrives before the document is complete.
        assets.advance(Loader::kPollMilliseconds);
        EXPECT_EQ(arrived.count, 0);
    }
    EXPECT_NE(stepped.readerThread(), std::this_thread::get_id());
    stepped.allowUpTo(SteppedReader::kSteps);
    ASSERT_TRUE(progress->waitUntilFinished(LOADER_WAIT_LIMIT));
    seen.push_back(progress->fraction());

    // Progress rises step by step, and only completion makes it 1.
    for (std::size_t i = 1; i < seen.size(); ++i) {
        EXPECT_GT(seen[i], seen[i - 1]) << i;
    }
    EXPECT_LT(seen[seen.size() - 2], 1.0);
    EXPECT_EQ(seen.back(), 1.0);

    // Complete on the worker, but handed over only by the GUI thread's timer.
    EXPECT_EQ(arrived.count, 0);
    assets.advance(Loader::kPollMilliseconds);
    EXPECT_EQ(arrived.count, 1);
    EXPECT_TRUE(arrived.document);
    EXPECT_EQ(arrived.thread, std::this_thread::get_id());
    EXPECT_EQ(loader.runningCount(), 0u);
    // Once: nothing is left to poll.
    EXPECT_EQ(assets.pending(), 0u);
    assets.advance(10 * Loader::kPollMilliseconds);
    EXPECT_EQ(arrived.count, 1);
}

TEST_F(BackgroundResourceLoaderTest, ACancelledLoadIsDroppedWhetherOrNotItsReadHadEnded) {
    struct Case {
        const char* what;
        int stepsBeforeCancel;
    };
    const std::vector<Case> cases{
        {"cancelled before it read anything", 0},
        {"cancelled half-way", SteppedReader::kSteps / 2},
        {"cancelled once read, before the pump ran", SteppedReader::kSteps},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SteppedReader reader;
        Loader loader(assets, projectService, accessories, reader.reader());
        Arrivals arrived;
        const std::shared_ptr<LoadProgress> progress = Loader::progressFor(path);
        loader.start(projectService.openResourceFile(path), progress, arrived.completion());
        if (c.stepsBeforeCancel > 0) {
            reader.allowUpTo(c.stepsBeforeCancel);
            ASSERT_TRUE(reader.waitTaken(c.stepsBeforeCancel));
        }
        if (c.stepsBeforeCancel == SteppedReader::kSteps) {
            ASSERT_TRUE(progress->waitUntilFinished(LOADER_WAIT_LIMIT));
        }
        progress->cancel();

        ASSERT_TRUE(progress->waitUntilFinished(LOADER_WAIT_LIMIT));
        EXPECT_EQ(reader.stoppedEarly(), c.stepsBeforeCancel < SteppedReader::kSteps);
        assets.advance(Loader::kPollMilliseconds);
        EXPECT_EQ(arrived.count, 0);
        EXPECT_EQ(loader.runningCount(), 0u);
        EXPECT_TRUE(accessories.messages.empty());
    }
}

// Destroying the loader cancels its loads: each worker stops at its next read step, by itself, and nothing arrives.
TEST_F(BackgroundResourceLoaderTest, DestroyingTheLoaderCancelsItsWorkers) {
    auto loader = std::make_unique<Loader>(assets, projectService, accessories, stepped.reader());
    Arrivals arrived;
    const std::shared_ptr<LoadProgress> progress = Loader::progressFor(path);
    loader->start(projectService.openResourceFile(path), progress, arrived.completion());
    stepped.allowUpTo(1);
    ASSERT_TRUE(stepped.waitTaken(1));

    loader.reset();
    EXPECT_TRUE(progress->isCancelled());
    ASSERT_TRUE(progress->waitUntilFinished(LOADER_WAIT_LIMIT)) << "the worker did not stop";
    EXPECT_TRUE(stepped.stoppedEarly());
    assets.advance(10 * Loader::kPollMilliseconds);
    EXPECT_EQ(arrived.count, 0);
}

// A read stuck on a disk that stalls notices no cancellation until the disk answers: destroying the loader (a tab
// closed, the studio's quit) waits for it not at all, and the worker ends by itself once the disk answers, reading on
// with what it shares; nothing arrives.
TEST_F(BackgroundResourceLoaderTest, DestroyingTheLoaderWaitsForNoReadStuckOnTheDisk) {
    // The disk answers after this at the latest: a destruction that waits for the read is measured, not hung.
    constexpr std::chrono::seconds kHold{6};
    auto disk = std::make_shared<ostrel_test::DiskGate>(kHold);
    auto loader = std::make_unique<Loader>(
        assets, projectService, accessories,
        [reader = projectService.reading(), disk](const OpenedResource& resource, LoadProgress& progress) {
            disk->pass();
            return reader->load(resource, &progress);
        });
    Arrivals arrived;
    const std::shared_ptr<LoadProgress> progress = Loader::progressFor(path);
    loader->start(projectService.openResourceFile(path), progress, arrived.completion());
    ASSERT_TRUE(disk->reached(LOADER_WAIT_LIMIT));

    const auto before = std::chrono::steady_clock::now();
    loader.reset();
    const auto letGo = std::chrono::steady_clock::now() - before;
    const bool finishedAtOnce = progress->isFinished();
    EXPECT_TRUE(progress->isCancelled());
    disk->open();
    ASSERT_TRUE(progress->waitUntilFinished(LOADER_WAIT_LIMIT)) << "the worker did not end once the disk answered";
    assets.advance(10 * Loader::kPollMilliseconds);

    EXPECT_LT(letGo, kHold / 3) << "the loader waited for the read stuck on the disk";
    EXPECT_FALSE(finishedAtOnce) << "the read ended before the disk answered: nothing here tests it";
    EXPECT_EQ(arrived.count, 0);
}
