#include "app/tabs/ProjectTabController.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <future>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "ZipArchive.h"
#include "app/BuildAnswers.h"
#include "app/ControllerFixture.h"
#include "compile/HoldingRelay.h"
#include "compile/service/CloudDesignImplementer.h"
#include "core/TimeText.h"
#include "core/files/PathText.h"
#include "support/BuildPollThreads.h"
#include "support/FileClock.h"
#include "support/LocalBuildService.h"
#include "support/LogCapture.h"
#include "ui/tabs/ProjectTab.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

class RecordingProjectTab : public ProjectTab {
public:
    void* getShowable() override { return this; }
    void setStatus(ProjectTabStatusDTO status) override { shown.push_back(std::move(status)); }
    std::string getBuildConfiguration() override { return configuration; }

    std::vector<int> statuses() const {
        std::vector<int> values;
        for (const ProjectTabStatusDTO& status : shown) {
            values.push_back(status.buildStatus);
        }
        return values;
    }

    std::string configuration = "Default";
    std::vector<ProjectTabStatusDTO> shown;
};

// What a scripted build was asked to do and the states it reports; outlives the build.
struct BuildScript {
    ImplementationStatus afterStart{1, 0.0, ""};
    // Status taken by each update(), in order; the last one stays.
    std::vector<ImplementationStatus> updates;
    std::size_t updatesDone = 0;
    int starts = 0;
    int stops = 0;
    int destroyed = 0;
};

class ScriptedBuild : public DesignImplementer {
public:
    ScriptedBuild(std::shared_ptr<const ProjectSpec> spec, std::shared_ptr<BuildScript> script)
        : DesignImplementer(std::move(spec)), script(std::move(script)) {}
    ~ScriptedBuild() override { ++script->destroyed; }

    void start() override {
        ++script->starts;
        status = script->afterStart;
    }
    // As the cloud build: once cancelled, no further answer is taken.
    void stop() override {
        ++script->stops;
        stopped = true;
        status = {5, 0.0, "Build cancelled by the user."};
    }
    void update() override {
        if (!stopped && script->updatesDone < script->updates.size()) {
            status = script->updates[script->updatesDone++];
        }
    }

    std::shared_ptr<BuildScript> script;
    bool stopped = false;
};

struct FactoryCall {
    std::string project;
    std::string token;
    std::string buildMode;
};

class ProjectTabControllerTest : public controller_fixture::ServicesTest {
protected:
    // With `specRead`, the project's spec has been read before, as when the tab has shown the port use once.
    std::unique_ptr<ProjectTabController> makeController(const std::string& name = "demo", bool specRead = true) {
        if (specRead) {
            projectService.getProjectSpec({"projects", name});
        }
        auto made = std::make_unique<ProjectTabController>(
            projectService.getProject(name), projectService, resourceService, appConfig, assets, accessories, saves,
            [this](std::shared_ptr<const ProjectSpec> spec, const std::string& token, const std::string& mode) {
                factoryCalls.push_back({spec->projectName, token, mode});
                return std::make_unique<ScriptedBuild>(std::move(spec), script);
            });
        made->setTab(&tab);
        made->setClock([this] { return clockNow; });
        return made;
    }

    void SetUp() override { folder = loadProject("demo"); }

    // Lets the project's circuits be read as in the studio: the reader's worker runs on its own, the timer hands
    // what it read to the controller. False when that does not happen within a generous bound.
    bool readCircuits(const ProjectTabController& controller) {
        const auto giveUp = std::chrono::steady_clock::now() + 30s;
        while (controller.getStatus().readingCircuits && std::chrono::steady_clock::now() < giveUp) {
            std::this_thread::yield();
            assets.advance(ProjectSpecReader::kPollMilliseconds);
        }
        return !controller.getStatus().readingCircuits;
    }

    void setImageTime(fs::file_time_type time) {
        ostrel_test::writeFile(folder / "build" / "Ostrel.bin", "image");
        fs::last_write_time(folder / "build" / "Ostrel.bin", time);
    }

    fs::path folder;
    ostrel_test::ScriptedAccessoryBuilder accessories;
    RecordingProjectTab tab;
    std::shared_ptr<BuildScript> script = std::make_shared<BuildScript>();
    std::vector<FactoryCall> factoryCalls;
    std::chrono::steady_clock::time_point clockNow{};
};

TEST_F(ProjectTabControllerTest, StartsWithTheProjectAndTheRecordsDefaults) {
    auto controller = makeController();
    const ProjectTabStatusDTO& status = controller->getStatus();
    EXPECT_EQ(status.projectName, "demo");
    EXPECT_EQ(status.projectFolder, folder.string());
    EXPECT_EQ(status.digitalPorts, 40);
    EXPECT_EQ(status.analogOutputs, 32);
    EXPECT_EQ(status.analogInputs, 8);
    EXPECT_EQ(status.lastBuildState, 2);
    EXPECT_EQ(status.buildStatus, 0);
    EXPECT_EQ(status.elapsed, "00:00:01");
}

TEST_F(ProjectTabControllerTest, LastBuildStateFollowsTheImageAgainstTheNewestCircuit) {
    auto controller = makeController();
    controller->guiPeriodicUpdate();
    ASSERT_EQ(tab.shown.size(), 1u);
    EXPECT_EQ(tab.shown.back().lastBuildState, 2);
    EXPECT_EQ(tab.shown.back().lastBuildDate, "01/01/1990");
    EXPECT_EQ(tab.shown.back().lastBuildTime, "00:00:00");

    writeGroundedResistor(folder / "circuit" / "other.yml");
    const fs::file_time_type circuitTime = fs::last_write_time(folder / "circuit" / "main.yml");
    fs::last_write_time(folder / "circuit" / "other.yml", circuitTime - 1h);
    struct Case {
        const char* name;
        fs::file_time_type imageTime;
        int expected;
    };
    for (const Case& c : {Case{"image newer", circuitTime + 10s, 0}, Case{"same instant", circuitTime, 0},
                          Case{"circuit saved a second later", circuitTime - 1s, 1},
                          Case{"image older than every circuit", circuitTime - 2h, 1}}) {
        SCOPED_TRACE(c.name);
        setImageTime(c.imageTime);
        controller->guiPeriodicUpdate();
        const ProjectTabStatusDTO& shown = tab.shown.back();
        EXPECT_EQ(shown.lastBuildState, c.expected);
        const auto sysTime =
            std::chrono::time_point_cast<std::chrono::nanoseconds>(std::chrono::file_clock::to_sys(c.imageTime));
        EXPECT_EQ(shown.lastBuildDate, ostrel::time_text::date(sysTime));
        EXPECT_EQ(shown.lastBuildTime, ostrel::time_text::time(sysTime));
        EXPECT_EQ(lastBuildStateText(shown.lastBuildState), c.expected == 0 ? "Up to date" : "Obsolete");
    }

    // The image gone again: "Not found", with the last date kept.
    const std::string lastDate = tab.shown.back().lastBuildDate;
    fs::remove(folder / "build" / "Ostrel.bin");
    controller->guiPeriodicUpdate();
    EXPECT_EQ(tab.shown.back().lastBuildState, 2);
    EXPECT_EQ(tab.shown.back().lastBuildDate, lastDate);
    EXPECT_EQ(lastBuildStateText(2), "Not found");
}

TEST_F(ProjectTabControllerTest, ShownPortUseCountsTheProjectsPortsOnceTheCircuitsHaveBeenRead) {
    writeCircuit(folder / "circuit" / "main.yml",
                 {item("DigitalOutput", "DO1", 0, 0, "3"), item("DigitalOutput", "DO2", 0, 20, "4"),
                  item("DigitalInput", "DI1", 0, 40, "5"), item("AnalogInput", "AI1", 0, 60, "7"),
                  item("AnalogOutput", "AO1", 0, 80, "31")});
    projectService.invalidateProjectSpecCache("demo");
    auto controller = makeController("demo", false);
    controller->guiLoaded();
    // The circuits are read in the background: the tab says so at once, and the port use is not known yet.
    ASSERT_EQ(tab.shown.size(), 1u);
    EXPECT_TRUE(tab.shown.back().readingCircuits);
    EXPECT_EQ(tab.shown.back().digitalOutputsUsed, 0);
    // Shown again meanwhile, it keeps saying so and reads nothing twice.
    controller->guiLoaded();
    EXPECT_TRUE(tab.shown.back().readingCircuits);

    ASSERT_TRUE(readCircuits(*controller));
    ASSERT_EQ(tab.shown.size(), 3u);
    const ProjectTabStatusDTO& shown = tab.shown.back();
    EXPECT_FALSE(shown.readingCircuits);
    EXPECT_EQ(shown.digitalOutputsUsed, 2);
    EXPECT_EQ(shown.digitalInputsUsed, 1);
    EXPECT_EQ(shown.digitalPorts, 40);
    EXPECT_EQ(shown.analogOutputsUsed, 1);
    EXPECT_EQ(shown.analogOutputs, 32);
    EXPECT_EQ(shown.analogInputsUsed, 1);
    EXPECT_EQ(shown.analogInputs, 8);

    // Read once, the spec is at hand: the next show has the port use at once.
    controller->guiLoaded();
    ASSERT_EQ(tab.shown.size(), 4u);
    EXPECT_FALSE(tab.shown.back().readingCircuits);
    EXPECT_EQ(tab.shown.back().digitalOutputsUsed, 2);
    EXPECT_EQ(assets.pending(), 0u);
}

// The page names the circuit a Build makes once the circuits have been read, and the build names the one it makes: not
// a sub-circuit named before the main circuit, and none, with why, where every circuit is a part of another.
TEST_F(ProjectTabControllerTest, ThePageAndTheBuildNameTheCircuitABuildMakes) {
    writeGroundedResistor(folder / "circuit" / "filter.yml");
    DesignItem sheet = item("HierarchicalSheet", "S1", 40, 40);
    sheet.attributes["HierarchicalSheet"] = "filter";
    writeCircuit(folder / "circuit" / "main.yml",
                 {item("Resistor", "R1", 10, 0), item("Ground", "G1", 0, 5), item("Ground", "G2", 20, 5), sheet});
    ASSERT_TRUE(projectService.loadProject(folder.string()));
    projectService.invalidateProjectSpecCache("demo");
    auto controller = makeController("demo", false);
    controller->guiLoaded();
    ASSERT_TRUE(readCircuits(*controller));
    EXPECT_EQ(tab.shown.back().topCircuit, "main");
    EXPECT_EQ(tab.shown.back().noTopCircuitReason, "");
    EXPECT_EQ(tab.shown.back().buildCircuit, "");

    script->updates = {{3, 100.0, ""}};
    controller->clickBuildButton();
    EXPECT_EQ(tab.shown.back().buildCircuit, ""); // not known before the circuits are read for the build
    assets.advance(1);
    ASSERT_TRUE(readCircuits(*controller));
    ASSERT_EQ(factoryCalls.size(), 1u);
    EXPECT_EQ(tab.shown.back().buildStatus, 3);
    EXPECT_EQ(tab.shown.back().buildCircuit, "main");

    // Each shows the other: no circuit is the top, and the page says why.
    DesignItem back = item("HierarchicalSheet", "S9", 40, 40);
    back.attributes["HierarchicalSheet"] = "main";
    writeCircuit(folder / "circuit" / "filter.yml", {item("Resistor", "R1", 10, 0), back});
    projectService.invalidateProjectSpecCache("demo");
    controller->guiLoaded();
    ASSERT_TRUE(readCircuits(*controller));
    EXPECT_EQ(tab.shown.back().topCircuit, "");
    EXPECT_EQ(tab.shown.back().noTopCircuitReason,
              "each circuit of the project holds a hierarchical pin or is shown by a hierarchical sheet of another "
              "circuit.");
}

TEST_F(ProjectTabControllerTest, ABuildPressedWhileTheCircuitsAreReadStartsOnceTheyHaveBeenRead) {
    writeCircuit(folder / "circuit" / "main.yml", {item("DigitalInput", "DI1", 0, 0, "5")});
    projectService.invalidateProjectSpecCache("demo");
    script->updates = {{2, 10, ""}};
    auto controller = makeController("demo", false);
    controller->clickBuildButton();
    assets.advance(1);
    EXPECT_TRUE(factoryCalls.empty());
    EXPECT_EQ(tab.shown.back().buildStatus, 1);
    EXPECT_TRUE(tab.shown.back().readingCircuits);

    ASSERT_TRUE(readCircuits(*controller));
    ASSERT_EQ(factoryCalls.size(), 1u);
    EXPECT_EQ(factoryCalls[0].project, "demo");
    EXPECT_EQ(script->starts, 1);
    EXPECT_EQ(tab.shown.back().buildStatus, 2);
    EXPECT_EQ(tab.shown.back().digitalInputsUsed, 1);
}

TEST_F(ProjectTabControllerTest, ACancelWhileTheBuildWaitsForTheCircuitsMakesNoBuild) {
    projectService.invalidateProjectSpecCache("demo");
    auto controller = makeController("demo", false);
    controller->clickBuildButton();
    assets.advance(1);
    controller->clickCancellButton();
    EXPECT_EQ(tab.shown.back().buildStatus, 4);
    assets.advance(1);
    // Nothing reached the service: cancelled at once.
    EXPECT_EQ(tab.shown.back().buildStatus, 5);
    EXPECT_EQ(buildStatusText(tab.shown.back()), "Build cancelled");

    ASSERT_TRUE(readCircuits(*controller));
    EXPECT_TRUE(factoryCalls.empty());
    EXPECT_EQ(tab.shown.back().buildStatus, 5);
    EXPECT_EQ(assets.pending(), 0u);
}

TEST_F(ProjectTabControllerTest, ClosingTheTabWhileItsCircuitsAreReadStopsTheReadAndShowsNothingMore) {
    // Enough items that the read is still running when the tab goes.
    std::vector<DesignItem> items;
    for (int i = 0; i < 3000; ++i) {
        items.push_back(item("DigitalInput", "DI" + std::to_string(i), 0, 20.0 * i, std::to_string(i % 40)));
    }
    writeCircuit(folder / "circuit" / "main.yml", items);
    projectService.invalidateProjectSpecCache("demo");
    auto controller = makeController("demo", false);
    controller->guiLoaded();
    ASSERT_TRUE(tab.shown.back().readingCircuits);
    const std::size_t shown = tab.shown.size();
    controller.reset(); // joins the reader's worker
    assets.advance(1000);
    EXPECT_EQ(tab.shown.size(), shown);
    EXPECT_EQ(assets.pending(), 0u);

    // The next tab of the project reads them afresh, or takes what the closed one finished reading.
    controller = makeController("demo", false);
    controller->guiLoaded();
    ASSERT_TRUE(readCircuits(*controller));
    EXPECT_EQ(tab.shown.back().digitalInputsUsed, 40);
}

TEST_F(ProjectTabControllerTest, BuildGoesQueuedThenPollsEverySecondUntilTheBuildEnds) {
    appConfig.config->tokenId = "token-1";
    script->updates = {{1, 0.0, ""}, {2, 42.7, ""}, {2, 90.0, "almost"}, {3, 100.0, ""}};
    auto controller = makeController();

    controller->clickBuildButton();
    // Queued is shown before anything is built; the build itself starts 1 ms later.
    EXPECT_THAT(tab.statuses(), testing::ElementsAre(1, 1));
    EXPECT_TRUE(factoryCalls.empty());

    assets.advance(1);
    ASSERT_EQ(factoryCalls.size(), 1u);
    EXPECT_EQ(factoryCalls[0].project, "demo");
    EXPECT_EQ(factoryCalls[0].token, "token-1");
    EXPECT_EQ(factoryCalls[0].buildMode, "");
    EXPECT_EQ(script->starts, 1);
    // The first poll ran at once.
    EXPECT_EQ(script->updatesDone, 1u);
    EXPECT_EQ(tab.shown.back().buildStatus, 1);

    clockNow += 1s;
    assets.advance(999);
    EXPECT_EQ(script->updatesDone, 1u);
    assets.advance(1);
    EXPECT_EQ(tab.shown.back().buildStatus, 2);
    EXPECT_EQ(buildStatusText(tab.shown.back()), "Building... 42%");
    EXPECT_EQ(tab.shown.back().elapsed, "00:00:01");

    clockNow += 1s;
    assets.advance(1000);
    EXPECT_EQ(tab.shown.back().message, "almost");
    clockNow += 1s;
    assets.advance(1000);
    EXPECT_EQ(tab.shown.back().buildStatus, 3);
    EXPECT_EQ(tab.shown.back().progress, 100.0);
    EXPECT_EQ(tab.shown.back().elapsed, "00:00:03");
    EXPECT_EQ(buildStatusText(tab.shown.back()), "Build finished correctly");
    // Polling has ended.
    EXPECT_EQ(assets.pending(), 0u);
}

TEST_F(ProjectTabControllerTest, StatusTransitionsOfEveryPollOutcome) {
    struct Case {
        const char* name;
        ImplementationStatus afterStart;
        std::vector<ImplementationStatus> updates;
        int expected;
        std::string message;
        bool polling;
    };
    const std::vector<Case> cases = {
        {"refused at start", {6, 0, "Invalid token."}, {}, 6, "Invalid token.", false},
        {"idle after start", {0, 0, ""}, {}, 6, "", false},
        {"queued", {1, 0, ""}, {{1, 0, ""}}, 1, "", true},
        {"building", {1, 0, ""}, {{2, 5, ""}}, 2, "", true},
        {"finished", {1, 0, ""}, {{3, 100, ""}}, 3, "", false},
        {"cancelled on the service", {1, 0, ""}, {{5, 0, "gone"}}, 5, "gone", false},
        {"failed",
         {1, 0, ""},
         {{6, 0, "Design error detected. Verify your circuits."}},
         6,
         "Design error detected. Verify your circuits.",
         false},
        {"unknown state", {1, 0, ""}, {{9, 0, "odd"}}, 6, "odd", false},
        {"negative state", {1, 0, ""}, {{-1, 0, ""}}, 6, "", false},
        {"idle while polled", {1, 0, ""}, {{0, 0, ""}}, 0, "", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        script = std::make_shared<BuildScript>();
        script->afterStart = c.afterStart;
        script->updates = c.updates;
        tab.shown.clear();
        assets.clearPending();
        auto controller = makeController();
        controller->clickBuildButton();
        assets.advance(1);
        EXPECT_EQ(tab.shown.back().buildStatus, c.expected);
        EXPECT_EQ(tab.shown.back().message, c.message);
        EXPECT_EQ(assets.pending(), c.polling ? 1u : 0u);
        EXPECT_EQ(script->updatesDone, c.updates.size());
    }
}

// A poll due in the same moment as the cancellation runs first: it neither ends the build unstopped nor brings the
// build's words back onto the page, which end with the cancellation's.
TEST_F(ProjectTabControllerTest, APollDueWithTheCancellationLeavesTheEndToIt) {
    const std::string offered = "The service has not answered for 1 min; Cancel ends it now.";
    script->updates = {{1, 0, ""}, {2, 10, offered}, {2, 20, offered}};
    auto controller = makeController();
    controller->clickBuildButton();
    assets.advance(1);
    assets.advance(1000);
    ASSERT_EQ(tab.shown.back().message, offered);
    // The next poll is due in 1 ms, with the cancellation's stop.
    assets.advance(999);
    controller->clickCancellButton();
    std::vector<ProjectTabStatusDTO> seen;
    const std::size_t from = tab.shown.size();
    assets.advance(1);
    seen.assign(tab.shown.begin() + static_cast<std::ptrdiff_t>(from), tab.shown.end());
    ASSERT_FALSE(seen.empty());
    for (const ProjectTabStatusDTO& shown : seen) {
        EXPECT_EQ(shown.message.find("Cancel ends"), std::string::npos) << shown.buildStatus << " " << shown.message;
    }
    EXPECT_EQ(script->stops, 1);
    EXPECT_EQ(tab.shown.back().buildStatus, 5);
    EXPECT_EQ(tab.shown.back().message, "Build cancelled by the user.");
    assets.advance(5000);
    EXPECT_EQ(tab.shown.back().message, "Build cancelled by the user.");
}

TEST_F(ProjectTabControllerTest, CancelShowsCancellingThenStopsTheBuildAndShowsHowItEnded) {
    const std::string offered = "The service has not answered for 1 min; Cancel ends it now.";
    script->updates = {{1, 0, ""}, {2, 10, offered}};
    auto controller = makeController();
    controller->clickBuildButton();
    assets.advance(1);
    assets.advance(1000);
    ASSERT_EQ(tab.shown.back().buildStatus, 2);
    ASSERT_EQ(tab.shown.back().message, offered);

    // Cancel greyed out: the page says what happens now, not the build's words that asked for the press.
    controller->clickCancellButton();
    EXPECT_EQ(tab.shown.back().buildStatus, 4);
    EXPECT_EQ(buildStatusText(tab.shown.back()), "Cancelling build");
    EXPECT_EQ(tab.shown.back().message, "The build is being cancelled.");
    EXPECT_EQ(script->stops, 0);
    assets.advance(1);
    EXPECT_EQ(script->stops, 1);
    EXPECT_EQ(tab.shown.back().buildStatus, 5);
    EXPECT_EQ(tab.shown.back().message, "Build cancelled by the user.");

    // Nothing more is polled, and the page stays as the cancellation left it.
    const std::size_t shownBefore = tab.shown.size();
    assets.advance(1000);
    EXPECT_EQ(tab.shown.size(), shownBefore);
    EXPECT_EQ(assets.pending(), 0u);
    EXPECT_EQ(script->updatesDone, 2u);

    // A new build after a cancelled one starts afresh.
    script->updates = {{1, 0, ""}};
    script->updatesDone = 0;
    controller->clickBuildButton();
    assets.advance(1);
    EXPECT_EQ(tab.shown.back().buildStatus, 1);
    EXPECT_EQ(factoryCalls.size(), 2u);
}

TEST_F(ProjectTabControllerTest, CancelWhileQueuedBeforeTheBuildExistsCancelsItOnceStarted) {
    auto controller = makeController();
    controller->clickBuildButton();
    controller->clickCancellButton();
    EXPECT_EQ(tab.shown.back().buildStatus, 4);
    assets.advance(1);
    // Started, polled at once (the cancel flag makes it cancelled), then the service was told.
    EXPECT_EQ(script->starts, 1);
    EXPECT_EQ(script->stops, 1);
    EXPECT_EQ(tab.shown.back().buildStatus, 5);
    EXPECT_EQ(assets.pending(), 0u);
}

TEST_F(ProjectTabControllerTest, OneBuildAtATimeAndCancelWithoutABuildDoesNothing) {
    auto controller = makeController();
    controller->clickCancellButton();
    EXPECT_TRUE(tab.shown.empty());
    EXPECT_EQ(assets.pending(), 0u);
    EXPECT_EQ(controller->getStatus().buildStatus, 0);

    script->updates = {{1, 0, ""}, {2, 10, ""}};
    controller->clickBuildButton();
    controller->clickBuildButton();
    assets.advance(1);
    controller->clickBuildButton();
    assets.advance(1000);
    controller->clickCancellButton();
    controller->clickBuildButton();
    assets.advance(1);
    // One build, one chain of polls: one timer call is pending at any time.
    EXPECT_EQ(factoryCalls.size(), 1u);
    EXPECT_EQ(script->destroyed, 0);
    EXPECT_EQ(assets.pending(), 1u);
    assets.advance(1000);
    EXPECT_EQ(tab.shown.back().buildStatus, 5);
    EXPECT_EQ(assets.pending(), 0u);

    // Cancel after the build ended leaves the result alone and tells the service nothing.
    controller->clickCancellButton();
    EXPECT_EQ(tab.shown.back().buildStatus, 5);
    EXPECT_EQ(script->stops, 1);
    EXPECT_EQ(assets.pending(), 0u);
}

TEST_F(ProjectTabControllerTest, PendingCallsFindTheControllerGone) {
    script->updates = {{1, 0, ""}};
    auto controller = makeController();
    controller->clickBuildButton();
    assets.advance(1);
    controller->clickCancellButton();
    ASSERT_EQ(assets.pending(), 2u);
    controller.reset();
    EXPECT_EQ(script->destroyed, 1);
    const std::size_t shownBefore = tab.shown.size();
    assets.advance(5000);
    EXPECT_EQ(script->stops, 0);
    EXPECT_EQ(script->updatesDone, 1u);
    EXPECT_EQ(tab.shown.size(), shownBefore);

    // A deferred start of a destroyed controller makes no build.
    controller = makeController();
    controller->clickBuildButton();
    controller.reset();
    assets.advance(1);
    EXPECT_EQ(factoryCalls.size(), 1u);
}

TEST_F(ProjectTabControllerTest, BuildModeFollowsTheChosenConfiguration) {
    for (const auto& [configuration, mode] : std::vector<std::pair<std::string, std::string>>{
             {"Default", ""}, {"Performance", "HIGH_PERFORMANCE"}, {"", ""}}) {
        SCOPED_TRACE(configuration);
        script->updates = {{3, 100, ""}};
        script->updatesDone = 0;
        tab.configuration = configuration;
        auto controller = makeController();
        controller->clickBuildButton();
        assets.advance(1);
        EXPECT_EQ(factoryCalls.back().buildMode, mode);
    }
}

TEST_F(ProjectTabControllerTest, ElapsedAndStatusTexts) {
    EXPECT_EQ(ProjectTabController::formatElapsed(0s), "00:00:00");
    EXPECT_EQ(ProjectTabController::formatElapsed(59s), "00:00:59");
    EXPECT_EQ(ProjectTabController::formatElapsed(1h + 2min + 3s + 900ms), "01:02:03");
    EXPECT_EQ(ProjectTabController::formatElapsed(100h + 5s), "100:00:05");
    EXPECT_EQ(ProjectTabController::formatElapsed(-5s), "00:00:00");

    ProjectTabStatusDTO status;
    const std::vector<std::pair<int, std::string>> texts = {
        {0, ""},
        {1, "Build queued"},
        {3, "Build finished correctly"},
        {4, "Cancelling build"},
        {5, "Build cancelled"},
        {6, "Build failed"},
        // Statuses beyond the known ones show no text, as the idle one does.
        {9, ""},
        {-1, ""},
    };
    for (const auto& [value, text] : texts) {
        status.buildStatus = value;
        EXPECT_EQ(buildStatusText(status), text) << value;
    }
    status.buildStatus = 2;
    status.progress = 99.99;
    EXPECT_EQ(buildStatusText(status), "Building... 99%");
    // An unreadable answer from the service has progress -1: no percentage rather than "-1%".
    status.progress = -1;
    EXPECT_EQ(buildStatusText(status), "Building...");
}

TEST_F(ProjectTabControllerTest, ANegativeProgressFromThePollIsNotShownAsAPercentage) {
    script->updates = {{2, -1, "Unknown status."}};
    auto controller = makeController();
    controller->clickBuildButton();
    assets.advance(1);
    EXPECT_EQ(tab.shown.back().buildStatus, 2);
    EXPECT_EQ(buildStatusText(tab.shown.back()), "Building...");
    EXPECT_EQ(tab.shown.back().message, "Unknown status.");
}

// The whole road of a Build press: the real cloud build against the local build service, polled by the timer.
TEST_F(ProjectTabControllerTest, BuildsAProjectOnTheLocalBuildService) {
    ostrel_test::LogCapture log{ostrel::INFO};
    ostrel_test::LocalBuildService service;
    appConfig.config->tokenId = ostrel_test::LocalBuildService::token;
    CloudDesignImplementer* cloud = nullptr;
    ProjectTabController controller(
        projectService.getProject("demo"), projectService, resourceService, appConfig, assets, accessories, saves,
        [&](std::shared_ptr<const ProjectSpec> spec, const std::string& token, const std::string& mode) {
            auto made = std::make_unique<CloudDesignImplementer>(
                std::move(spec), [this](const std::string& name) { projectService.invalidateProjectSpecCache(name); },
                service.url(), token, mode, service.caFile());
            cloud = made.get();
            return made;
        });
    controller.setTab(&tab);
    controller.guiLoaded();
    ASSERT_TRUE(readCircuits(controller));
    EXPECT_EQ(tab.shown.back().lastBuildState, 2);

    // A refused token: queued first, then failed with the build's own message, and no polling.
    appConfig.config->tokenId = "not-the-token";
    controller.clickBuildButton();
    EXPECT_EQ(tab.shown.back().buildStatus, 1);
    ostrel_test::runUntilTheBuildAnswers(assets, controller);
    EXPECT_EQ(tab.shown.back().buildStatus, 6);
    EXPECT_THAT(tab.shown.back().message, testing::StartsWith("Invalid token."));
    EXPECT_EQ(assets.pending(), 0u);

    appConfig.config->tokenId = ostrel_test::LocalBuildService::token;
    controller.clickBuildButton();
    ostrel_test::runUntilTheBuildAnswers(assets, controller);
    ASSERT_NE(cloud, nullptr);
    ASSERT_EQ(tab.shown.back().buildStatus, 1) << tab.shown.back().message;

    const auto deadline = std::chrono::steady_clock::now() + 60s;
    while (tab.shown.back().buildStatus != 3 && controller.getStatus().buildStatus != 6 &&
           std::chrono::steady_clock::now() < deadline) {
        while (cloud->isPollOutstanding() && std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(2ms);
        }
        service.advance(3s);
        assets.advance(1000);
    }
    ASSERT_EQ(tab.shown.back().buildStatus, 3) << tab.shown.back().message;
    EXPECT_EQ(buildStatusText(tab.shown.back()), "Build finished correctly");
    EXPECT_FALSE(ostrel_test::readFile(folder / "build" / "Ostrel.bin").empty());
    EXPECT_THAT(ostrel_test::readFile(folder / "build" / "interface.yml"), testing::HasSubstr("R1"));
    EXPECT_EQ(tab.shown.back().lastBuildState, 0);
    EXPECT_EQ(assets.pending(), 0u);
    EXPECT_FALSE(log.contains(ostrel_test::LocalBuildService::token));
    EXPECT_FALSE(log.contains("not-the-token"));
}

// Whether the service received the marker in any upload, the uploaded archives opened.
bool serviceReceived(ostrel_test::LocalBuildService& service, const std::string& marker) {
    for (const build_service::RecordedRequest& request : service->requests()) {
        if (request.target.find(marker) != std::string::npos || request.body.find(marker) != std::string::npos) {
            return true;
        }
        for (const build_service::RecordedPart& part : request.parts) {
            if (part.content.find(marker) != std::string::npos) {
                return true;
            }
            try {
                for (const auto& [name, content] : build_service::ZipArchive::read(part.content)) {
                    if (content.find(marker) != std::string::npos) {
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

// A project someone sent may name any file of the user's as a block's source: it is sent only once the user, shown
// the list, agrees; declined, nothing at all goes to the service.
TEST_F(ProjectTabControllerTest, SourcesOutsideTheProjectAreSentOnlyOnceTheUserAgrees) {
    ostrel_test::LogCapture log{ostrel::INFO};
    ostrel_test::LocalBuildService service;
    ostrel_test::TempDir home;
    const std::string marker = "SECRET-4711";
    ostrel_test::writeFile(home / ".ssh" / "id_rsa.v", "// " + marker + "\nmodule secret;\nendmodule\n");
    DesignItem block = item("Block", "U1", 0, 40);
    block.attributes["FileName"] = (home / ".ssh" / "id_rsa.v").string();
    writeCircuit(folder / "circuit" / "main.yml",
                 {item("Resistor", "R1", 10, 0), item("Ground", "G1", 0, 5), item("Ground", "G2", 20, 5), block});
    projectService.invalidateProjectSpecCache("demo");
    const std::string secret = ostrel::path_text::resolvedPath((home / ".ssh" / "id_rsa.v").string());

    appConfig.config->tokenId = ostrel_test::LocalBuildService::token;
    appConfig.config->buildService = service.url();
    CloudDesignImplementer* cloud = nullptr;
    ProjectTabController controller(
        projectService.getProject("demo"), projectService, resourceService, appConfig, assets, accessories, saves,
        [&](std::shared_ptr<const ProjectSpec> spec, const std::string& token, const std::string& mode) {
            auto made = std::make_unique<CloudDesignImplementer>(std::move(spec), nullptr, service.url(), token, mode,
                                                                 service.caFile());
            cloud = made.get();
            return made;
        });
    controller.setTab(&tab);
    controller.guiLoaded();
    ASSERT_TRUE(readCircuits(controller));
    const std::size_t shownBefore = tab.shown.size();

    // Asked first, with the file named; declined, no build exists and the service hears nothing.
    controller.clickBuildButton();
    assets.advance(1);
    ASSERT_EQ(accessories.confirmations.size(), 1u);
    const ostrel_test::AskedConfirmation& asked = accessories.confirmations[0];
    EXPECT_EQ(asked.kind, MessageKind::Warning);
    EXPECT_EQ(asked.title, "Send files from outside the project?");
    EXPECT_EQ(asked.confirmLabel, "Build");
    EXPECT_EQ(asked.text, "The circuits of demo use a source file from outside the project folder " + folder.string() +
                              ". Building sends its whole content to the build service at " + service.url() +
                              ":\n\n    " + secret +
                              "\n\nBuild only if you expect the project to use these files. Cancel sends nothing.");
    EXPECT_GT(tab.shown.size(), shownBefore);
    EXPECT_EQ(tab.shown.back().buildStatus, 1) << "the build waits, queued, for the answer";
    controller.clickBuildButton(); // a second press while the question is open asks nothing more
    assets.advance(1);
    EXPECT_EQ(accessories.confirmations.size(), 1u);
    ASSERT_TRUE(accessories.answerConfirmation(false));
    assets.advance(1000);
    EXPECT_EQ(cloud, nullptr);
    EXPECT_EQ(controller.getStatus().buildStatus, 0);
    EXPECT_EQ(tab.shown.back().buildStatus, 0);
    EXPECT_TRUE(service->requests().empty());
    EXPECT_FALSE(fs::exists(folder / "tmp" / "netlist"));

    // Agreed: the build goes on, and sends the file.
    controller.clickBuildButton();
    assets.advance(1);
    ASSERT_EQ(accessories.confirmations.size(), 2u);
    EXPECT_EQ(cloud, nullptr);
    ASSERT_TRUE(accessories.answerConfirmation(true));
    ostrel_test::runUntilTheBuildAnswers(assets, controller);
    ASSERT_NE(cloud, nullptr);
    ASSERT_EQ(tab.shown.back().buildStatus, 1) << tab.shown.back().message;
    EXPECT_TRUE(serviceReceived(service, marker));
    EXPECT_FALSE(log.contains(marker));
    const auto deadline = std::chrono::steady_clock::now() + 60s;
    while (tab.shown.back().buildStatus != 3 && controller.getStatus().buildStatus != 6 &&
           std::chrono::steady_clock::now() < deadline) {
        while (cloud->isPollOutstanding() && std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(2ms);
        }
        service.advance(3s);
        assets.advance(1000);
    }
    EXPECT_EQ(tab.shown.back().buildStatus, 3) << tab.shown.back().message;
}

// A build made without the user's agreement never reads, nor sends, a file from outside the project.
TEST_F(ProjectTabControllerTest, ABuildNotAgreedToSendsNothingFromOutsideTheProject) {
    ostrel_test::LocalBuildService service;
    ostrel_test::TempDir home;
    ostrel_test::writeFile(home / "secret.v", "// SECRET-4711\nmodule secret;\nendmodule\n");
    DesignItem block = item("Block", "U1", 0, 40);
    block.attributes["FileName"] = "../" + home.path().lexically_relative(folder.parent_path()).string() + "/secret.v";
    writeCircuit(folder / "circuit" / "main.yml",
                 {item("Resistor", "R1", 10, 0), item("Ground", "G1", 0, 5), item("Ground", "G2", 20, 5), block});
    projectService.invalidateProjectSpecCache("demo");

    CloudDesignImplementer build(projectService.getProjectSpec({"projects", "demo"}), nullptr, service.url(),
                                 ostrel_test::LocalBuildService::token, "", service.caFile());
    build.start();
    ostrel_test::takeAnswer(build);
    EXPECT_EQ(build.getStatus().state, 6);
    EXPECT_EQ(build.getStatus().message,
              "The build would send " + ostrel::path_text::resolvedPath((home / "secret.v").string()) +
                  ", which lies outside the project folder and was not agreed to. Nothing was sent.");
    EXPECT_FALSE(serviceReceived(service, "SECRET-4711"));
    EXPECT_FALSE(build.isPollOutstanding());
}

// A service that does not answer leaves the build waiting on "Unknown status."; one that answers that it has no such
// build (restarted mid-build) ends it as failed, saying so, and the polling stops.
TEST_F(ProjectTabControllerTest, ABuildTheRestartedServiceHasForgottenEndsAsFailed) {
    ostrel_test::LocalBuildService service;
    appConfig.config->tokenId = ostrel_test::LocalBuildService::token;
    CloudDesignImplementer* cloud = nullptr;
    ProjectTabController controller(
        projectService.getProject("demo"), projectService, resourceService, appConfig, assets, accessories, saves,
        [&](std::shared_ptr<const ProjectSpec> spec, const std::string& token, const std::string& mode) {
            auto made = std::make_unique<CloudDesignImplementer>(std::move(spec), nullptr, service.url(), token, mode,
                                                                 service.caFile());
            cloud = made.get();
            return made;
        });
    controller.setTab(&tab);
    auto pollAnswered = [&cloud] {
        const auto deadline = std::chrono::steady_clock::now() + 30s;
        while (cloud->isPollOutstanding() && std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(2ms);
        }
        return !cloud->isPollOutstanding();
    };

    controller.clickBuildButton();
    assets.advance(1);
    ASSERT_TRUE(readCircuits(controller));
    ostrel_test::runUntilTheBuildAnswers(assets, controller);
    ASSERT_NE(cloud, nullptr);
    ASSERT_EQ(tab.shown.back().buildStatus, 1) << tab.shown.back().message;

    service->setNoAnswer({build_service::RequestKind::Poll});
    for (int poll = 0; poll < 2; ++poll) {
        ASSERT_TRUE(pollAnswered());
        assets.advance(1000);
    }
    EXPECT_EQ(tab.shown.back().buildStatus, 2);
    EXPECT_EQ(tab.shown.back().message, "Unknown status.");
    EXPECT_EQ(assets.pending(), 1u) << "a silent service is asked again";

    service.restart();
    for (int poll = 0; poll < 2 && assets.pending() != 0; ++poll) {
        ASSERT_TRUE(pollAnswered());
        assets.advance(1000);
    }
    EXPECT_EQ(tab.shown.back().buildStatus, 6);
    EXPECT_EQ(buildStatusText(tab.shown.back()), "Build failed");
    EXPECT_THAT(tab.shown.back().message, testing::HasSubstr("no longer knows this build"));
    EXPECT_EQ(assets.pending(), 0u) << "the forgotten build is polled no more";
}

// Cancel while a poll is in flight on the real cloud build: the late answer neither overwrites the cancellation nor
// starts another poll, and closing the tab does not wait for the network.
TEST_F(ProjectTabControllerTest, CancellingABuildOnTheLocalBuildServiceWithAPollInFlight) {
    ostrel_test::LogCapture log{ostrel::INFO};
    ostrel_test::LocalBuildService service;
    // Connections: token check, submission, first poll, then the second poll, which the relay holds back.
    ostrel_test::HoldingRelay relay(service->port(), 4);
    std::string address = "https://127.0.0.1:" + std::to_string(relay.port());
    appConfig.config->tokenId = ostrel_test::LocalBuildService::token;
    CloudDesignImplementer* cloud = nullptr;
    auto controller = std::make_unique<ProjectTabController>(
        projectService.getProject("demo"), projectService, resourceService, appConfig, assets, accessories, saves,
        [&](std::shared_ptr<const ProjectSpec> spec, const std::string& token, const std::string& mode) {
            auto made = std::make_unique<CloudDesignImplementer>(std::move(spec), nullptr, address, token, mode,
                                                                 service.caFile());
            cloud = made.get();
            return made;
        });
    controller->setTab(&tab);
    controller->guiLoaded();
    ASSERT_TRUE(readCircuits(*controller));
    auto polls = [&service] {
        std::size_t count = 0;
        for (const auto& request : service->requests()) {
            count += request.path == "/get_result.php" ? 1 : 0;
        }
        return count;
    };
    auto waitForPoll = [&cloud] {
        const auto deadline = std::chrono::steady_clock::now() + 30s;
        while (cloud->isPollOutstanding() && std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(2ms);
        }
        return !cloud->isPollOutstanding();
    };

    controller->clickBuildButton();
    ostrel_test::runUntilTheBuildAnswers(assets, *controller);
    ASSERT_NE(cloud, nullptr);
    ASSERT_EQ(tab.shown.back().buildStatus, 1) << tab.shown.back().message;
    ASSERT_TRUE(waitForPoll());
    service.advance(2s);
    assets.advance(1000); // takes in the first answer and sends the second poll, which is held
    ASSERT_TRUE(relay.waitUntilHeld(30s));

    controller->clickCancellButton();
    ostrel_test::runUntilTheBuildAnswers(assets, *controller);
    // The service took the cancellation: the page says the build is cancelled at once.
    EXPECT_EQ(tab.shown.back().buildStatus, 5);
    EXPECT_EQ(tab.shown.back().message, "Build cancelled by the user.");
    auto cancels = service->requests();
    ASSERT_FALSE(cancels.empty());
    EXPECT_THAT(cancels.back().target, testing::HasSubstr("&req_type=CANCEL"));

    relay.release();
    ASSERT_TRUE(waitForPoll());
    EXPECT_GT(relay.bytesBackOnHeldConnection(), 0u);
    assets.advance(1000);
    EXPECT_EQ(tab.shown.back().buildStatus, 5);
    EXPECT_EQ(tab.shown.back().message, "Build cancelled by the user.");
    EXPECT_EQ(buildStatusText(tab.shown.back()), "Build cancelled");
    EXPECT_FALSE(cloud->isPollOutstanding());
    EXPECT_EQ(polls(), 2u);
    EXPECT_EQ(assets.pending(), 0u);

    // A new build whose first poll is held: closing the tab returns at once, the poll ends on its own.
    ostrel_test::HoldingRelay holdFirstPoll(service->port(), 3);
    address = "https://127.0.0.1:" + std::to_string(holdFirstPoll.port());
    controller->clickBuildButton();
    ostrel_test::runUntilTheBuildAnswers(assets, *controller);
    ASSERT_TRUE(holdFirstPoll.waitUntilHeld(30s));
    auto closed = std::async(std::launch::async, [&controller] { controller.reset(); });
    EXPECT_EQ(closed.wait_for(30s), std::future_status::ready);
    EXPECT_EQ(holdFirstPoll.bytesBackOnHeldConnection(), 0u);
    holdFirstPoll.release();
    closed.get();
    EXPECT_TRUE(ostrel_test::buildPollThreadsEnded())
        << CloudDesignImplementer::pollThreadsRunning() << " poll threads still run";
}

} // namespace

namespace {

// While the page is shown, its tab has it follow the files every second: another program breaks a circuit, mends it
// and adds one, and the page says so at the next look, without a press or another showing. The circuits are read in
// the background; a look that finds nothing changed shows nothing again.
TEST_F(ProjectTabControllerTest, ThePageFollowsWhatAnotherProgramDoesToTheCircuitsWithoutAPress) {
    const fs::path main = folder / "circuit" / "main.yml";
    const std::string mainBytes = ostrel_test::readFile(main);
    setImageTime(fs::last_write_time(main));
    auto controller = makeController("demo", false);
    controller->guiLoaded();
    ASSERT_TRUE(readCircuits(*controller));
    ASSERT_TRUE(tab.shown.back().leftOutCircuits.empty());
    ASSERT_EQ(tab.shown.back().lastBuildState, 0);

    struct Case {
        const char* what;
        std::function<void()> change;
        std::size_t leftOut;
        int lastBuildState;
        int digitalOutputs;
    };
    for (const Case& c : std::vector<Case>{
             {"broken", [&] { ostrel_test::writeFile(main, "is_main: true\nwidgets: [\n"); }, 1, 1, 0},
             {"mended", [&] { ostrel_test::writeFile(main, mainBytes); }, 0, 1, 0},
             {"a circuit added",
              [&] { writeCircuit(folder / "circuit" / "filter.yml", {item("DigitalOutput", "DO1", 0, 0, "3")}); }, 0, 1,
              1},
         }) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(ostrel_test::awaitFileClockPast(main));
        c.change();
        controller->guiFollowFiles();
        EXPECT_TRUE(controller->getStatus().readingCircuits) << "the change was not seen";
        ASSERT_TRUE(readCircuits(*controller));
        EXPECT_EQ(tab.shown.back().leftOutCircuits.size(), c.leftOut);
        EXPECT_EQ(tab.shown.back().lastBuildState, c.lastBuildState);
        EXPECT_EQ(tab.shown.back().digitalOutputsUsed, c.digitalOutputs);
    }
    const std::size_t shown = tab.shown.size();
    controller->guiFollowFiles();
    EXPECT_EQ(tab.shown.size(), shown) << "shown again with nothing changed";
    EXPECT_FALSE(controller->getStatus().readingCircuits);
}

// The time a build took is shown up to its end, however it ends: a start the service refuses 17 s after the press says
// 17 s, not the 0 s it showed when it was pressed.
TEST_F(ProjectTabControllerTest, ABuildRefusedAtItsStartShowsTheTimeUpToItsRefusal) {
    script->afterStart = {6, 0.0, "The token was refused."};
    auto controller = makeController();
    controller->clickBuildButton();
    EXPECT_EQ(tab.shown.back().elapsed, "00:00:00");
    clockNow += 17s;
    assets.advance(1);
    EXPECT_EQ(tab.shown.back().buildStatus, 6);
    EXPECT_EQ(tab.shown.back().elapsed, "00:00:17");
    // Over: the page's looks at the files leave it as it ended.
    clockNow += 5s;
    controller->guiFollowFiles();
    EXPECT_EQ(controller->getStatus().elapsed, "00:00:17");
}

} // namespace
