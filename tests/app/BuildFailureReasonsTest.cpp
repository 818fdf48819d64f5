// Builds on the build service that fail for a reason outside the circuits: the user is told that reason, in a message
// and on the project tab's status line, as they meet it from the Build button, and never told that a build finished
// when its result was kept nowhere.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <httplib.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "BuildAnswers.h"
#include "ControllerFixture.h"
#include "ZipArchive.h"
#include "app/tabs/ProjectTabController.h"
#include "compile/CraftedZip.h"
#include "compile/DescriptorLimit.h"
#include "compile/HoldingRelay.h"
#include "compile/HostileBuildService.h"
#include "compile/service/CloudDesignImplementer.h"
#include "support/BuildPollThreads.h"
#include "support/LocalBuildService.h"
#include "support/LogCapture.h"
#include "ui/tabs/ProjectTab.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using testing::HasSubstr;
using testing::Not;
using testing::StartsWith;

namespace {

class BuildFailureReasonsTest : public controller_fixture::ServicesTest {
protected:
    void SetUp() override {
        folder = loadProject("demo");
        appConfig.config->tokenId = ostrel_test::LocalBuildService::token;
        // Read once before, as when the tab has shown the port use: a Build press starts the build at once.
        projectService.getProjectSpec({"projects", "demo"});
    }

    ~BuildFailureReasonsTest() override {
        EXPECT_TRUE(ostrel_test::buildPollThreadsEnded())
            << CloudDesignImplementer::pollThreadsRunning() << " poll threads still run";
    }

    // The project's tab, building on the service at `url` with the studio's own cloud build.
    std::unique_ptr<ProjectTabController> tabOn(const std::string& url) {
        auto controller = std::make_unique<ProjectTabController>(
            projectService.getProject("demo"), projectService, resourceService, appConfig, assets, accessories, saves,
            [this, url](std::shared_ptr<const ProjectSpec> spec, const std::string& token, const std::string& mode) {
                auto made = std::make_unique<CloudDesignImplementer>(std::move(spec), nullptr, url, token, mode,
                                                                     service.caFile());
                cloud = made.get();
                return made;
            });
        controller->setTab(&tab);
        controller->guiLoaded();
        EXPECT_FALSE(tab.last.readingCircuits);
        return controller;
    }

    void pressBuild(ProjectTabController& controller) {
        cloud = nullptr;
        controller.clickBuildButton();
        ostrel_test::runUntilTheBuildAnswers(assets, controller);
    }

    // Lets the poll in flight answer, then lets the tab's timer take the answer in: a result it brought is kept on the
    // build's own thread, and taken in by a later tick.
    bool nextPoll() {
        const auto deadline = std::chrono::steady_clock::now() + 30s;
        while (cloud->isPollOutstanding() && std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(2ms);
        }
        if (cloud->isPollOutstanding()) {
            return false;
        }
        assets.advance(ProjectTabController::pollPeriodMs);
        while (cloud->answerPending() && std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(2ms);
            assets.advance(ProjectTabController::pollPeriodMs);
        }
        return !cloud->answerPending();
    }

    // Polls until the build is over; every status shown on the way is kept.
    std::vector<int> pollToTheEnd() {
        std::vector<int> shown;
        for (int poll = 0; poll < 100 && (tab.last.buildStatus == 1 || tab.last.buildStatus == 2); ++poll) {
            if (!nextPoll()) {
                ADD_FAILURE() << "the poll got no answer";
                break;
            }
            shown.push_back(tab.last.buildStatus);
        }
        return shown;
    }

    // The build failed, the status line says why, and the user was told the same in one message.
    void expectToldFailed(const std::string& title) {
        EXPECT_EQ(tab.last.buildStatus, 6);
        EXPECT_EQ(buildStatusText(tab.last), "Build failed");
        const std::vector<ostrel_test::ShownMessage> told = accessories.messagesOf(MessageKind::Error);
        ASSERT_EQ(told.size(), 1u);
        EXPECT_EQ(told[0].title, title);
        EXPECT_EQ(told[0].text, tab.last.message);
        EXPECT_THAT(told[0].text, Not(HasSubstr("Verify your circuits")));
        EXPECT_EQ(assets.pending(), 0u) << "the failed build is polled no more";
    }

    ostrel_test::LogCapture log{ostrel::INFO};
    ostrel_test::LocalBuildService service;
    ostrel_test::ScriptedAccessoryBuilder accessories;
    controller_fixture::LastStatusTab tab;
    CloudDesignImplementer* cloud = nullptr;
    fs::path folder;
};

// The project folder is moved away while the service builds and a link to another folder left at its path: the
// other folder's build is untouched, the moved folder gets nothing either, and the page says why rather than that
// the build finished.
TEST_F(BuildFailureReasonsTest, AProjectFolderMovedWhileTheServiceBuildsGetsNoResultAndTheUserIsToldWhy) {
    const fs::path moved = dir / "moved";
    const fs::path other = dir / "other";
    ostrel_test::writeFile(other / "build" / "Ostrel.bin", "the other folder's own image");
    ostrel_test::writeFile(other / "build" / "marker.txt", "the other folder's own build");
    // Connections: token check, submission, then the first poll, held while the folder is moved.
    ostrel_test::HoldingRelay relay(service->port(), 3);
    auto controller = tabOn("https://127.0.0.1:" + std::to_string(relay.port()));
    pressBuild(*controller);
    ASSERT_NE(cloud, nullptr);
    ASSERT_EQ(tab.last.buildStatus, 1) << tab.last.message;
    ASSERT_TRUE(relay.waitUntilHeld(30s));

    fs::rename(folder, moved);
    fs::create_directory_symlink(other, folder);
    const std::map<std::string, std::string> otherBefore = ostrel_test::entriesBelow(other);
    const std::map<std::string, std::string> movedBefore = ostrel_test::entriesBelow(moved);
    service.advance(30s);
    relay.release();
    const std::vector<int> shown = pollToTheEnd();
    // The page, following the files, reads what the folder's path leads to now.
    const auto giveUp = std::chrono::steady_clock::now() + 30s;
    while (tab.last.readingCircuits && std::chrono::steady_clock::now() < giveUp) {
        std::this_thread::yield();
        assets.advance(ProjectSpecReader::kPollMilliseconds);
    }

    EXPECT_THAT(shown, Not(testing::Contains(3))) << "never \"Build finished correctly\"";
    expectToldFailed(ProjectTabController::kBuildFailedTitle);
    EXPECT_THAT(tab.last.message, StartsWith("The service finished the build and its files were received, but the "
                                             "result was not kept: the project folder " +
                                             folder.string() +
                                             " is not the folder this build started in any more: "
                                             "it now leads to " +
                                             other.string() + "."));
    EXPECT_THAT(tab.last.message, HasSubstr("the one the build started in is now " + moved.string() + "."));
    EXPECT_EQ(ostrel_test::entriesBelow(other), otherBefore);
    EXPECT_EQ(ostrel_test::entriesBelow(moved), movedBefore);
    EXPECT_FALSE(fs::exists(moved / "build"));
}

// A result archive that is refused: the message names the entry at fault and why.
TEST_F(BuildFailureReasonsTest, AHostileResultArchiveFailsTheBuildNamingTheEntryAndWhy) {
    const std::string refused = "Error receiving the files. The received build was refused: its entry ";
    struct Case {
        const char* what;
        std::vector<ostrel_test::CraftedEntry> entries; // none: the reply carries `raw` instead of an archive
        std::string raw;
        std::string message;
    };
    const std::vector<Case> cases{
        {"an entry leaving the folder",
         {{"Ostrel.bin", "image"}, {"../../escaped.txt", "outside"}},
         {},
         refused + "\"../../escaped.txt\" climbs out with \"..\": it would be unpacked outside the folder it belongs "
                   "in."},
        {"a link entry",
         {{"Ostrel.bin", "image"}, {"interface.yml", "/etc/passwd", S_IFLNK | 0777}},
         {},
         refused + "\"interface.yml\" is a symbolic link; links are never unpacked."},
        {"an entry too large",
         {{"Ostrel.bin", std::string(16 * 1024 * 1024 + 1, '\0')}, {"interface.yml", "signals"}},
         {},
         "Error receiving the files. The received build's Ostrel.bin is larger than 16 MiB."},
        {"no archive at all",
         {},
         "<html><body>Service under maintenance</body></html>",
         "Error receiving the files. The received build is not a readable zip archive (Not a zip archive)."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        accessories.messages.clear();
        std::string payload = c.raw;
        if (!c.entries.empty()) {
            ostrel_test::craftZip((dir / "hostile.zip").string(), c.entries);
            payload = ostrel_test::readFile(dir / "hostile.zip");
        }
        const auto body = std::make_shared<const std::string>("DONE>>" + payload);
        ostrel_test::HostileBuildService hostile(
            service, [body](httplib::Response& response) { ostrel_test::replyWithPrepared(response, body); });
        auto controller = tabOn(hostile.url());
        pressBuild(*controller);
        ASSERT_NE(cloud, nullptr);
        ASSERT_EQ(tab.last.buildStatus, 1) << tab.last.message;
        testing::internal::CaptureStderr();
        pollToTheEnd();
        testing::internal::GetCapturedStderr();

        expectToldFailed(ProjectTabController::kBuildFailedTitle);
        EXPECT_EQ(tab.last.message, c.message);
        EXPECT_FALSE(fs::exists(folder / "build"));
        EXPECT_FALSE(fs::exists(dir / "escaped.txt"));
    }
}

// Files that cannot be stored when the build starts: the system's reason, not the circuits.
TEST_F(BuildFailureReasonsTest, AStorageFailureAtTheStartGivesTheSystemsReason) {
    fs::path deep = folder / "tmp";
    for (int level = 0; level < 40; ++level) {
        deep /= "d";
    }
    const std::string stored = "Nothing was built: the build's files could not be stored. ";
    struct Case {
        const char* what;
        int spare;        // descriptors left when Build is pressed
        bool deepScratch; // a scratch folder left nested 40 deep
        std::string message;
    };
    const std::vector<Case> cases{
        {"no descriptor left", 0, false, stored + "Could not open the folder " + folder.string() + ": "},
        {"a scratch folder deeper than the descriptors left", 16, true,
         stored + "Could not read the folder " + (folder / "tmp").string() + "/d/d/"},
    };
    auto controller = tabOn(service.url());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.spare == 0 && ostrel_test::checkersNeedDescriptors) {
            continue;
        }
        accessories.messages.clear();
        fs::remove_all(folder / "tmp");
        if (c.deepScratch) {
            fs::create_directories(deep);
        }
        {
            ostrel_test::DescriptorLimit limit(c.spare);
            pressBuild(*controller);
        }
        expectToldFailed(ProjectTabController::kBuildRefusedTitle);
        EXPECT_THAT(tab.last.message, StartsWith(c.message));
        EXPECT_THAT(tab.last.message, HasSubstr(": " + std::string(std::strerror(EMFILE)) + "."));
    }
}

// Replies the studio cannot read show as an unknown status while they are few; a bounded number of them in a row
// ends the build as failed with the reason, and a reply with an HTTP error status never finishes it.
TEST_F(BuildFailureReasonsTest, UnreadableRepliesEndTheBuildAsFailedWithTheReason) {
    const std::string archive = build_service::ZipArchive::write({{"Ostrel.bin", "image"}, {"interface.yml", "x"}});
    struct Case {
        const char* what;
        int status;
        std::string body;
        std::string contentType;
        std::string reason;
    };
    const std::vector<Case> cases{
        {"DONE without its separator", 200, "DONE", "text/plain", "its reply \"DONE\" has no \">>\" after the status"},
        {"an empty body", 200, "", "text/plain", "its reply was empty"},
        {"a 502 page", 502, "<html><head><title>502 Bad Gateway</title></head><body>nginx</body></html>", "text/html",
         "it answered HTTP 502 Bad Gateway"},
        {"a 500 with DONE and a sound archive", 500, "DONE>>" + archive, "application/octet-stream",
         "it answered HTTP 500 Internal Server Error"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        accessories.messages.clear();
        ostrel_test::HostileBuildService hostile(service, [&c](httplib::Response& response) {
            response.status = c.status;
            response.set_content(c.body, c.contentType.c_str());
        });
        auto controller = tabOn(hostile.url());
        pressBuild(*controller);
        ASSERT_NE(cloud, nullptr);
        ASSERT_EQ(tab.last.buildStatus, 1) << tab.last.message;
        ASSERT_TRUE(nextPoll());
        EXPECT_EQ(tab.last.buildStatus, 2);
        EXPECT_EQ(tab.last.progress, -1.0);
        EXPECT_EQ(tab.last.message, "Unknown status.");
        EXPECT_TRUE(accessories.messages.empty()) << "one unreadable reply is not the end of a build";

        const std::vector<int> shown = pollToTheEnd();
        EXPECT_EQ(shown.size(), static_cast<std::size_t>(CloudDesignImplementer::maxUnreadableReplies - 1));
        EXPECT_THAT(shown, Not(testing::Contains(3)));
        expectToldFailed(ProjectTabController::kBuildFailedTitle);
        EXPECT_EQ(tab.last.message, "The build service at " + hostile.url() + " sent " +
                                        std::to_string(CloudDesignImplementer::maxUnreadableReplies) +
                                        " replies in a row that the studio cannot read (the last time " + c.reason +
                                        "). The build was given up; start it again once the service answers as it "
                                        "should.");
        EXPECT_FALSE(fs::exists(folder / "build"));
    }
}

} // namespace
