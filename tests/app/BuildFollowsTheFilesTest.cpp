// Another program writes a project's circuits between two Builds (a version control pull, a text editor, a sync tool):
// each Build is made from the files as they are when it is pressed, never from what the studio read of them before,
// and the page says what the files hold.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "BuildAnswers.h"
#include "ControllerFixture.h"
#include "ZipArchive.h"
#include "app/tabs/ProjectTabController.h"
#include "compile/service/CloudDesignImplementer.h"
#include "core/files/FileLooks.h"
#include "model/resources/BuildLayout.h"
#include "support/BuildPollThreads.h"
#include "support/FileClock.h"
#include "support/LocalBuildService.h"
#include "ui/tabs/ProjectTab.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

// Whether any request the service received from the `first` on holds the text, uploaded archives opened.
bool receivedSince(ostrel_test::LocalBuildService& service, std::size_t first, const std::string& text) {
    const std::vector<build_service::RecordedRequest> requests = service->requests();
    for (std::size_t i = first; i < requests.size(); ++i) {
        if (requests[i].body.find(text) != std::string::npos) {
            return true;
        }
        for (const build_service::RecordedPart& part : requests[i].parts) {
            if (part.content.find(text) != std::string::npos) {
                return true;
            }
            try {
                for (const auto& [name, content] : build_service::ZipArchive::read(part.content)) {
                    if (content.find(text) != std::string::npos) {
                        return true;
                    }
                }
            } catch (const std::exception&) {
                // Not an archive: its bytes were searched as they are.
            }
        }
    }
    return false;
}

class BuildFollowsTheFilesTest : public controller_fixture::ServicesTest {
protected:
    static constexpr const char* kBlockMarker = "BLOCK-SOURCE-7731";

    void SetUp() override {
        folder = dir / "demo";
        main = folder / "circuit" / "main.yml";
        source = folder / "src" / "gone.v";
        ostrel_test::writeFile(source, std::string("// ") + kBlockMarker + "\nmodule gone;\nendmodule\n");
        DesignItem block = item("Block", "BlockGone1", 0, 40);
        block.attributes["FileName"] = source.string();
        writeCircuit(main,
                     {item("Resistor", "R1", 10, 0), item("Ground", "G1", 0, 5), item("Ground", "G2", 20, 5), block});
        ASSERT_TRUE(projectService.loadProject(folder.string()));
        appConfig.config->tokenId = ostrel_test::LocalBuildService::token;

        controller = std::make_unique<ProjectTabController>(
            projectService.getProject("demo"), projectService, resourceService, appConfig, assets, accessories, saves,
            [this](std::shared_ptr<const ProjectSpec> spec, const std::string& token, const std::string& mode) {
                auto made = std::make_unique<CloudDesignImplementer>(
                    std::move(spec),
                    [this](const std::string& name) { projectService.invalidateProjectSpecCache(name); }, service.url(),
                    token, mode, service.caFile());
                cloud = made.get();
                return made;
            });
        controller->setTab(&tab);
    }

    void TearDown() override {
        controller.reset();
        EXPECT_TRUE(ostrel_test::buildPollThreadsEnded());
    }

    // Presses Build and lets it run to its end on the service, the reads of the circuits and the tab's timer going
    // on as in the studio. The build status shown at the end.
    int build() {
        cloud = nullptr;
        controller->clickBuildButton();
        const auto giveUp = std::chrono::steady_clock::now() + 60s;
        while ((tab.last.buildStatus == 1 || tab.last.buildStatus == 2) && std::chrono::steady_clock::now() < giveUp) {
            if (cloud != nullptr && cloud->isPollOutstanding()) {
                std::this_thread::yield();
                continue;
            }
            service.advance(1s);
            assets.advance(ProjectSpecReader::kPollMilliseconds);
        }
        return tab.last.buildStatus;
    }

    // Shows the page, as its tab does each time it comes to the front, and lets the circuits be read in the
    // background as in the studio. False when that does not end within a generous bound.
    bool showPage() {
        controller->guiLoaded();
        const auto giveUp = std::chrono::steady_clock::now() + 30s;
        while (tab.last.readingCircuits && std::chrono::steady_clock::now() < giveUp) {
            std::this_thread::yield();
            assets.advance(ProjectSpecReader::kPollMilliseconds);
        }
        return !tab.last.readingCircuits;
    }

    // Writes the main circuit in place, as another program does; with `time`, gives the file that modification
    // time afterwards (as a copy that keeps times does).
    void writeMain(const std::string& text, std::optional<fs::file_time_type> time = std::nullopt) {
        ASSERT_TRUE(ostrel_test::awaitFileClockPast(main));
        ostrel_test::writeFile(main, text);
        if (time) {
            fs::last_write_time(main, *time);
        }
    }

    fs::path folder;
    fs::path main;
    fs::path source;
    ostrel_test::LocalBuildService service;
    ostrel_test::ScriptedAccessoryBuilder accessories;
    controller_fixture::LastStatusTab tab;
    CloudDesignImplementer* cloud = nullptr;
    std::unique_ptr<ProjectTabController> controller;
};

TEST_F(BuildFollowsTheFilesTest, EachBuildIsMadeFromTheCircuitsAsAnotherProgramLeftThem) {
    const std::string image = build_layout::imagePath(folder.string());
    const std::string good = ostrel_test::readFile(main);
    const fs::file_time_type goodTime = fs::last_write_time(main);
    // The same length as the good file: written with the good file's time, only its status change time and its
    // contents tell it from the good file.
    std::string broken = "is_main: true\nwidgets: [unclosed\n";
    broken.resize(good.size(), ' ');
    ASSERT_EQ(broken.size(), good.size());

    // A first Build succeeds.
    ASSERT_TRUE(showPage());
    ASSERT_EQ(build(), 3) << tab.last.message;
    ASSERT_EQ(tab.last.lastBuildState, 0);
    ASSERT_TRUE(tab.last.leftOutCircuits.empty());

    ASSERT_TRUE(receivedSince(service, 0, kBlockMarker)) << "the block's source went with the first build";

    struct Step {
        const char* what;
        std::function<void()> write; // by another program, between two Builds
        bool built;
        const char* notSent; // by the Build after the write
    };
    const std::vector<Step> steps{
        {"made unreadable", [&] { writeMain(broken); }, false, ""},
        {"restored byte for byte, with its time", [&] { writeMain(good, goodTime); }, true, ""},
        {"made unreadable, to the same length and time", [&] { writeMain(broken, goodTime); }, false, ""},
        {"blocks removed",
         [&] {
             writeCircuit(main,
                          {item("Resistor", "R1", 10, 0), item("Ground", "G1", 0, 5), item("Ground", "G2", 20, 5)});
             fs::remove(source);
         },
         true, "BlockGone1"},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        // The page was looked at before the write: the project's circuits were read then.
        ASSERT_TRUE(showPage());
        ASSERT_NE(projectService.findProjectSpec({"projects", "demo"}), nullptr);
        step.write();
        const FileLooks::Look imageBefore = FileLooks::lookAt(image);
        const std::string imageBytes = ostrel_test::readFile(image);
        const std::size_t requestsBefore = service->requests().size();
        const std::size_t toldBefore = accessories.messagesOf(MessageKind::Error).size();

        const int ended = build();
        if (step.built) {
            EXPECT_EQ(ended, 3) << tab.last.message;
            EXPECT_NE(FileLooks::lookAt(image), imageBefore) << "a new image";
            EXPECT_EQ(tab.last.lastBuildState, 0);
            EXPECT_TRUE(tab.last.leftOutCircuits.empty());
            EXPECT_EQ(accessories.messagesOf(MessageKind::Error).size(), toldBefore);
            if (*step.notSent != '\0') {
                EXPECT_FALSE(receivedSince(service, requestsBefore, step.notSent));
            }
        } else {
            // Refused with why, on the page and in a message, before anything was sent; the image left as it was.
            EXPECT_EQ(ended, 6);
            EXPECT_EQ(tab.last.leftOutCircuits.size(), 1u);
            const LeftOutCircuit left =
                tab.last.leftOutCircuits.empty() ? LeftOutCircuit{} : tab.last.leftOutCircuits[0];
            EXPECT_EQ(left.name, "main");
            EXPECT_THAT(left.reason, testing::StartsWith("line "));
            EXPECT_EQ(tab.last.message, "Nothing was built: the circuit \"main\" could not be read: " + left.reason +
                                            ". Mend the file, or remove the circuit, and build again.");
            const std::vector<ostrel_test::ShownMessage> told = accessories.messagesOf(MessageKind::Error);
            EXPECT_EQ(told.size(), toldBefore + 1);
            EXPECT_EQ(told.empty() ? std::string() : told.back().text, tab.last.message);
            EXPECT_EQ(service->requests().size(), requestsBefore) << "nothing was asked of the service";
            EXPECT_EQ(FileLooks::lookAt(image), imageBefore);
            EXPECT_EQ(ostrel_test::readFile(image), imageBytes);
            // Whatever the circuit's time says, it is not what the image was built from.
            EXPECT_EQ(tab.last.lastBuildState, 1);
            EXPECT_EQ(lastBuildStateText(tab.last.lastBuildState), "Obsolete");
        }
        // Shown again, the page says the same.
        const ProjectTabStatusDTO afterBuild = tab.last;
        ASSERT_TRUE(showPage());
        EXPECT_EQ(tab.last.leftOutCircuits, afterBuild.leftOutCircuits);
        EXPECT_EQ(tab.last.lastBuildState, afterBuild.lastBuildState);
    }
}

} // namespace
