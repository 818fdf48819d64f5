#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <future>
#include <memory>

#include "core/files/FileLooks.h"
#include "core/system/LookingThread.h"
#include "support/HeldFolder.h"
#include "support/ProjectStack.h"
#include "support/TempDir.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

class ClosedProjectLooksTest : public testing::Test, public ostrel_test::ProjectStack {};

// A project is closed while a look at its disk is stuck (a share that stopped answering), and a project of its name is
// opened from a disk that answers: the looks at the new project answer at once, held by none of the closed one's.
TEST_F(ClosedProjectLooksTest, AProjectOpenedAgainUnderItsNameIsHeldByNoLookAtTheClosedOnesDisk) {
    // The share answers again after this at the latest: a look behind the stuck one is measured, not hung.
    constexpr auto kHold = 30s;
    ostrel_test::TempDir shared;
    ostrel_test::TempDir local;
    ostrel_test::writeFile(shared.path() / "demo" / "circuit" / "main.yml", "is_main: true\nwidgets:\n  []\n");
    ostrel_test::writeFile(local.path() / "demo" / "circuit" / "main.yml", "is_main: true\nwidgets:\n  []\n");
    ostrel_test::HeldFolder share(shared.path());
    if (!share.whyNot().empty()) {
        GTEST_SKIP() << "needs a disk that can be held: " << share.whyNot();
    }
    const fs::path onShare = share.folder() / "demo";
    ASSERT_TRUE(projectService.loadProject(onShare.string()));

    share.hold(kHold);
    auto stuck = std::make_shared<std::promise<void>>();
    std::future<void> stuckEnded = stuck->get_future();
    projectService.lookingThread("demo").post([stuck, folder = onShare.string()] {
        FileLooks::lookAt(folder);
        stuck->set_value();
    });
    ASSERT_TRUE(projectService.closeProject("demo"));
    ASSERT_TRUE(projectService.loadProject((local.path() / "demo").string()));
    auto answered = std::make_shared<std::promise<void>>();
    std::future<void> answer = answered->get_future();
    projectService.lookingThread("demo").post([answered, folder = (local.path() / "demo").string()] {
        FileLooks::lookAt(folder);
        answered->set_value();
    });
    const bool answeredWhileHeld = answer.wait_for(kHold / 2) == std::future_status::ready;
    const bool stuckWhileHeld = stuckEnded.wait_for(0s) != std::future_status::ready;
    share.release();

    EXPECT_TRUE(answeredWhileHeld) << "the look at the project opened again waited behind the closed one's disk";
    EXPECT_TRUE(stuckWhileHeld) << "the look at the held disk did not wait: nothing here tests it";
    EXPECT_EQ(stuckEnded.wait_for(60s), std::future_status::ready)
        << "the stuck look did not end once the disk answered";
}

} // namespace
