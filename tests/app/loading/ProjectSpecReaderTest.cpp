#include "app/loading/ProjectSpecReader.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <iterator>
#include <memory>
#include <thread>
#include <vector>

#include "app/ControllerFixture.h"
#include "core/system/FinishingThreads.h"
#include "support/HeldFolder.h"
#include "support/ManualAssetManager.h"
#include "support/ProjectStack.h"
#include "support/TempDir.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

// The threads of the process.
long threadCount() {
    return std::distance(fs::directory_iterator("/proc/self/task"), fs::directory_iterator());
}

using ProjectSpecReaderTest = controller_fixture::ServicesTest;

// The window's thread takes the spec a worker has read without looking at the disk itself: whether its files still
// tell what they told was looked at by the worker. So a disk that stalls once the read is over (a network share)
// keeps the window waiting not even for the statuses of the files.
TEST_F(ProjectSpecReaderTest, TheWindowTakesASpecReadWithoutLookingAtTheDisk) {
    ostrel_test::TempDir source;
    writeGroundedResistor(source.path() / "demo" / "circuit" / "main.yml");
    ostrel_test::HeldFolder share(source.path());
    if (!share.whyNot().empty()) {
        GTEST_SKIP() << "needs a disk that can be held: " << share.whyNot();
    }
    ASSERT_TRUE(projectService.loadProject((share.folder() / "demo").string()));

    const long threadsBefore = threadCount();
    ProjectSpecReader reader(assets, projectService, {"projects", "demo"});
    std::shared_ptr<const ProjectSpec> taken;
    reader.request([&taken](std::shared_ptr<const ProjectSpec> spec) { taken = std::move(spec); });
    ASSERT_TRUE(reader.isReading());
    // The worker has ended: all it looks at, it has looked at.
    const auto giveUp = std::chrono::steady_clock::now() + 30s;
    while (threadCount() > threadsBefore && std::chrono::steady_clock::now() < giveUp) {
        std::this_thread::yield();
    }
    ASSERT_EQ(threadCount(), threadsBefore) << "the worker did not end";

    share.hold(20s);
    const auto before = std::chrono::steady_clock::now();
    assets.advance(ProjectSpecReader::kPollMilliseconds);
    const auto taking = std::chrono::steady_clock::now() - before;
    share.release();

    EXPECT_LT(taking, 2s) << "the window's thread waited on the held disk";
    ASSERT_NE(taken, nullptr);
    EXPECT_EQ(taken->projectName, "demo");
    EXPECT_EQ(taken->circuits.count("main"), 1u);
    EXPECT_FALSE(reader.isReading());
}

// The files of a spec the service has cached are looked at beside the window (a tab that opens, Verify, a part's
// window): a disk that stalls keeps the window waiting not even for that look: the request returns at once, and the
// spec comes once the disk answers again.
class ProjectSpecLookedBesideTest : public testing::Test, public ostrel_test::ProjectStack {
protected:
    ostrel_test::TempDir source;
    ostrel_test::ManualAssetManager assets;
    controller_fixture::CircuitWriter circuits{circuitFactory};
};

TEST_F(ProjectSpecLookedBesideTest, ACachedSpecsLookAtAStalledDiskRunsBesideTheWindow) {
    circuits.writeGroundedResistor(source.path() / "demo" / "circuit" / "main.yml");
    ostrel_test::HeldFolder share(source.path());
    if (!share.whyNot().empty()) {
        GTEST_SKIP() << "needs a disk that can be held: " << share.whyNot();
    }
    ASSERT_TRUE(projectService.loadProject((share.folder() / "demo").string()));
    ProjectSpecReader reader(assets, projectService, {"projects", "demo"});
    const auto giveUp = std::chrono::steady_clock::now() + 60s;
    // Read and cached first, through the worker.
    std::shared_ptr<const ProjectSpec> first;
    reader.request([&first](std::shared_ptr<const ProjectSpec> spec) { first = std::move(spec); });
    while (!first && std::chrono::steady_clock::now() < giveUp) {
        assets.advance(ProjectSpecReader::kPollMilliseconds);
        std::this_thread::yield();
    }
    ASSERT_NE(first, nullptr) << "the spec was not read";
    ASSERT_NE(projectService.findProjectSpec({"projects", "demo"}), nullptr) << "the spec was not cached";

    share.hold(20s);
    std::shared_ptr<const ProjectSpec> taken;
    const auto before = std::chrono::steady_clock::now();
    reader.request([&taken](std::shared_ptr<const ProjectSpec> spec) { taken = std::move(spec); });
    assets.advance(ProjectSpecReader::kPollMilliseconds);
    const auto asking = std::chrono::steady_clock::now() - before;
    EXPECT_LT(asking, 2s) << "the window's thread waited on the held disk";
    EXPECT_EQ(taken, nullptr) << "a spec was handed over before its files were looked at";
    EXPECT_TRUE(reader.isReading());
    share.release();

    while (!taken && std::chrono::steady_clock::now() < giveUp) {
        assets.advance(ProjectSpecReader::kPollMilliseconds);
        std::this_thread::yield();
    }
    ASSERT_NE(taken, nullptr) << "the spec did not come once the disk answered";
    EXPECT_EQ(taken->circuits.count("main"), 1u);
    EXPECT_FALSE(reader.isReading());
}

// A reader let go while its worker waits for a disk that stalls (its tab closed, the project's page closed, the
// studio's quit) waits for the worker not at all, and neither does the end of the services after it: the worker holds
// all it reads with, ends by itself once the disk answers, and hands nothing over.
TEST(ProjectSpecReaderLetGoTest, NeitherTheReaderNorTheServicesWaitForAWorkerStuckOnTheDisk) {
    // The disk answers after this at the latest: a wait for the worker is measured, not hung.
    constexpr auto kHold = 20s;
    ostrel_test::TempDir source;
    ostrel_test::ManualAssetManager assets;
    auto stack = std::make_unique<ostrel_test::ProjectStack>();
    controller_fixture::CircuitWriter(stack->circuitFactory)
        .writeGroundedResistor(source.path() / "demo" / "circuit" / "main.yml");
    ostrel_test::HeldFolder share(source.path());
    if (!share.whyNot().empty()) {
        GTEST_SKIP() << "needs a disk that can be held: " << share.whyNot();
    }
    ASSERT_TRUE(stack->projectService.loadProject((share.folder() / "demo").string()));
    auto reader = std::make_unique<ProjectSpecReader>(assets, stack->projectService,
                                                      std::vector<std::string>{"projects", "demo"});

    share.hold(kHold);
    bool handed = false;
    reader->request([&handed](std::shared_ptr<const ProjectSpec>) { handed = true; });
    ASSERT_TRUE(reader->isReading()) << "no worker reads: nothing here tests it";
    const auto before = std::chrono::steady_clock::now();
    reader.reset();
    stack.reset();
    const auto letGo = std::chrono::steady_clock::now() - before;
    share.release();
    const bool ended = finishing_threads::joinWithin(60s);
    assets.advance(10 * ProjectSpecReader::kPollMilliseconds);

    EXPECT_LT(letGo, kHold / 10) << "the window's thread waited for the worker stuck on the held disk";
    EXPECT_TRUE(ended) << "the worker did not end once the disk answered";
    EXPECT_FALSE(handed) << "a spec was handed over after the reader had gone";
}

} // namespace
