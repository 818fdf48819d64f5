// The result the build service sent is kept on the build's request thread: on a project whose disk stops answering
// (a network share), the update the window's timer calls returns at once, the build stays under way meanwhile, and it
// ends once the disk answers again, with the result kept, or, when the user cancelled meanwhile, saying that the
// result was kept all the same.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>

#include "BuildFixture.h"
#include "model/resources/BuildLayout.h"
#include "support/HeldFolder.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using ostrel_test::LocalBuildService;

namespace {

class BuildResultOnStalledDiskTest : public ostrel_test::BuildFixture {
protected:
    // Waits for the poll in flight without taking it in.
    static void awaitPoll(const CloudDesignImplementer& build) {
        const auto deadline = std::chrono::steady_clock::now() + 30s;
        while (build.isPollOutstanding() && std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(2ms);
        }
        ASSERT_FALSE(build.isPollOutstanding());
    }
};

TEST_F(BuildResultOnStalledDiskTest, TheResultIsKeptBesideTheWindowAndTheBuildEndsOnceTheDiskAnswers) {
    for (const bool cancelled : {false, true}) {
        SCOPED_TRACE(cancelled ? "cancelled while the result waits for the disk" : "left to finish");
        fs::remove_all(project);
        fs::create_directories(project);
        ostrel_test::HeldFolder share(dir.path());
        if (!share.whyNot().empty()) {
            GTEST_SKIP() << "needs a disk that can be held: " << share.whyNot();
        }
        const fs::path through = share.folder() / "demo";
        auto build = std::make_unique<CloudDesignImplementer>(
            std::make_shared<const ProjectSpec>(circuit_fixture::buildableDemo(through.string())),
            [](const std::string&) {}, service.url(), LocalBuildService::token, "", service.caFile());
        build->start();
        ostrel_test::takeAnswer(*build);
        ASSERT_EQ(build->getStatus().state, 1) << build->getStatus().message;
        service.advance(30s);

        // The disk stalls before each update takes a poll in, until one has brought the finished build.
        std::chrono::steady_clock::duration longestUpdate{};
        const auto giveUp = std::chrono::steady_clock::now() + 60s;
        for (;;) {
            ASSERT_NO_FATAL_FAILURE(awaitPoll(*build));
            share.hold(20s);
            const auto before = std::chrono::steady_clock::now();
            build->update();
            longestUpdate = std::max(longestUpdate, std::chrono::steady_clock::now() - before);
            const std::int32_t state = build->getStatus().state;
            if (build->answerPending() || (state != 1 && state != 2)) {
                break;
            }
            share.release();
            ASSERT_LT(std::chrono::steady_clock::now(), giveUp) << "the service never finished the build";
        }
        EXPECT_LT(longestUpdate, 2s) << "the update waited on the held disk";
        EXPECT_TRUE(build->answerPending()) << "the build ended before its result was kept";
        EXPECT_EQ(build->getStatus().state, 2) << "the build does not stay under way while its result waits";
        EXPECT_THAT(build->getStatus().message, testing::HasSubstr("its files are being kept in the project folder"));
        const auto before = std::chrono::steady_clock::now();
        build->update();
        if (cancelled) {
            build->stop();
        }
        EXPECT_LT(std::chrono::steady_clock::now() - before, 2s) << "the window waited on the held disk";
        EXPECT_TRUE(build->answerPending());
        if (!cancelled) {
            EXPECT_THAT(build->getStatus().message, testing::HasSubstr("being kept")) << "the update lost the keeping";
        }
        EXPECT_FALSE(build->isPollOutstanding()) << "the service is asked again about a build that is over";

        share.release();
        ostrel_test::takeAnswer(*build);
        const ImplementationStatus status = build->getStatus();
        EXPECT_EQ(status.state, cancelled ? 5 : 3) << status.message;
        if (cancelled) {
            EXPECT_THAT(status.message, testing::HasSubstr("its result was kept"));
        }
        EXPECT_TRUE(fs::is_regular_file(build_layout::imagePath(project.string()))) << "the image was not kept";
        build.reset();
    }
}

} // namespace
