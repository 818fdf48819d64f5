// A build whose result is refused because a link was planted in the project while the service built: the user is
// told why, in a message and on the tab's status line, and nothing outside the project is written.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <iterator>
#include <memory>
#include <string>
#include <thread>

#include "BuildAnswers.h"
#include "ControllerFixture.h"
#include "app/tabs/ProjectTabController.h"
#include "compile/HoldingRelay.h"
#include "compile/service/CloudDesignImplementer.h"
#include "support/LocalBuildService.h"
#include "support/LogCapture.h"
#include "ui/tabs/ProjectTab.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using testing::HasSubstr;

namespace {

class BuildResultRefusedTest : public controller_fixture::ServicesTest {};

TEST_F(BuildResultRefusedTest, ALinkPlantedWhileTheServiceBuildsFailsTheBuildAndTheUserIsToldWhy) {
    ostrel_test::LogCapture log{ostrel::INFO};
    const fs::path folder = loadProject("demo");
    const fs::path outside = dir / "outside";
    ostrel_test::writeFile(outside / "marker.txt", "outside, not to be touched");
    ostrel_test::LocalBuildService service;
    // Connections: token check, submission, then the first poll, held while the link is planted.
    ostrel_test::HoldingRelay relay(service->port(), 3);
    appConfig.config->tokenId = ostrel_test::LocalBuildService::token;
    ostrel_test::ScriptedAccessoryBuilder accessories;
    controller_fixture::LastStatusTab tab;
    CloudDesignImplementer* cloud = nullptr;
    ProjectTabController controller(
        projectService.getProject("demo"), projectService, resourceService, appConfig, assets, accessories, saves,
        [&](std::shared_ptr<const ProjectSpec> spec, const std::string& token, const std::string& mode) {
            // The service address is the relay's port, not service.url(), so the connections go
            // through the relay and the first poll can be held there.
            auto made = std::make_unique<CloudDesignImplementer>(std::move(spec), nullptr,
                                                                 "https://127.0.0.1:" + std::to_string(relay.port()),
                                                                 token, mode, service.caFile());
            // Borrowed: ownership leaves with the returned unique_ptr, so this pointer is good
            // only while the receiver keeps the implementer.
            cloud = made.get();
            return made;
        });
    controller.setTab(&tab);
    // Reading the spec first lets guiLoaded() finish without a background read: the check below
    // expects readingCircuits to be false although no timer was advanced.
    projectService.getProjectSpec({"projects", "demo"});
    controller.guiLoaded();
    ASSERT_FALSE(tab.last.readingCircuits);

    controller.clickBuildButton();
    ostrel_test::runUntilTheBuildAnswers(assets, controller);
    ASSERT_NE(cloud, nullptr);
    ASSERT_EQ(tab.last.buildStatus, 1) << tab.last.message;
    // The link has to go in after the submission and before the poll is answered. Holding the
    // third connection pins that moment; planted earlier, the link could be met by another step of
    // the build.
    ASSERT_TRUE(relay.waitUntilHeld(30s));
    fs::create_symlink(outside / "marker.txt", folder / "tmp" / "build.zip");
    // The service's time moves on while the poll is still held, so 30 seconds of building have
    // passed when the relay lets the poll through.
    service.advance(30s);
    relay.release();

    const auto deadline = std::chrono::steady_clock::now() + 60s;
    while ((tab.last.buildStatus == 1 || tab.last.buildStatus == 2) && std::chrono::steady_clock::now() < deadline) {
        // The poll runs in real time, the controller's timer only through assets.advance().
        // Waiting for the answer first keeps the outer loop from spending timer periods on a poll
        // still under way. Both loops share one deadline, so a hang ends in a failed check.
        while (cloud->isPollOutstanding() && std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(2ms);
        }
        assets.advance(ProjectTabController::pollPeriodMs);
    }

    const std::string why =
        (folder / "tmp" / "build.zip").string() + " is a link to " + (outside / "marker.txt").string();
    EXPECT_EQ(tab.last.buildStatus, 6);
    EXPECT_EQ(buildStatusText(tab.last), "Build failed");
    EXPECT_THAT(tab.last.message, HasSubstr(why));
    ASSERT_EQ(accessories.messagesOf(MessageKind::Error).size(), 1u);
    const ostrel_test::ShownMessage told = accessories.messagesOf(MessageKind::Error)[0];
    EXPECT_EQ(told.title, ProjectTabController::kBuildFailedTitle);
    EXPECT_EQ(told.text, tab.last.message);
    EXPECT_EQ(ostrel_test::readFile(outside / "marker.txt"), "outside, not to be touched");
    // Counts the entries: marker.txt alone gives 1, so a file written beside it would show even
    // with the marker's text unchanged.
    EXPECT_EQ(std::distance(fs::directory_iterator(outside), fs::directory_iterator()), 1);
    EXPECT_FALSE(fs::exists(folder / "build"));
    EXPECT_EQ(assets.pending(), 0u) << "the failed build is polled no more";
}

} // namespace
