// A project page counts the ports of the circuits it could read and names the others with why; a project whose
// folder has gone is not counted at all, and the page says so. Mended files and a folder put back count again at the
// page's next showing.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include <sys/stat.h>

#include "ControllerFixture.h"
#include "app/tabs/ProjectTabController.h"
#include "project/ProjectSpecBuilder.h"
#include "support/FileClock.h"
#include "support/PipeBound.h"
#include "ui/tabs/ProjectTab.h"

namespace fs = std::filesystem;

namespace {

class LeftOutRecordingTab : public ProjectTab {
public:
    void* getShowable() override { return this; }
    void setStatus(ProjectTabStatusDTO status) override { shown.push_back(std::move(status)); }
    std::string getBuildConfiguration() override { return "Default"; }

    std::vector<ProjectTabStatusDTO> shown;
};

// A circuit file damaged in one way, and the reason the page gives for leaving it out.
struct DamagedCircuit {
    std::string name;
    std::string bytes;
    std::string reason;
};

const std::vector<DamagedCircuit>& damagedCircuits() {
    static const std::vector<DamagedCircuit> table{
        {"not_yaml", "is_main: true\nwidgets: [unclosed\n", "line 3, column 1: end of sequence flow not found"},
        {"not_utf8", "is_main: false\nwidgets:\n  # caf\xe9\n  []\n", "line 3, column 8: the file is not valid UTF-8"},
        {"wrong_item", "is_main: false\nwidgets:\n  - 5\n", "line 3, column 5: widget 1 is not a mapping"},
        {"not_a_design", "just some words\n", "line 1, column 1: a design file holds a mapping at its top level"},
        {"widgets_not_a_list", "is_main: false\nwidgets: {a: 1}\n", "line 2, column 10: \"widgets\" is not a list"},
    };
    return table;
}

class ProjectTabLeftOutTest : public controller_fixture::ServicesTest {
protected:
    void SetUp() override {
        folder = dir / "demo";
        // Two digital outputs, a digital input and an analog output, in the one circuit that reads.
        writeCircuit(folder / "circuit" / "main.yml",
                     {item("DigitalOutput", "DO1", 0, 0, "3"), item("DigitalOutput", "DO2", 0, 20, "4"),
                      item("DigitalInput", "DI1", 0, 40, "5"), item("AnalogOutput", "AO1", 0, 60, "31")});
        for (const DamagedCircuit& damaged : damagedCircuits()) {
            ostrel_test::writeFile(folder / "circuit" / (damaged.name + ".yml"), damaged.bytes);
        }
        // Deleted behind the studio's back once the project is open: no longer one of its circuits, as when the
        // project is opened again.
        ostrel_test::writeFile(folder / "circuit" / "vanished.yml", "is_main: false\nwidgets:\n  []\n");
        ASSERT_TRUE(projectService.loadProject(folder.string()));
        fs::remove(folder / "circuit" / "vanished.yml");

        controller = std::make_unique<ProjectTabController>(
            projectService.getProject("demo"), projectService, resourceService, appConfig, assets, accessories, saves,
            [](std::shared_ptr<const ProjectSpec>, const std::string&, const std::string&) {
                return std::unique_ptr<DesignImplementer>();
            });
        controller->setTab(&tab);
    }

    // Shows the page, as its tab does each time it comes to the front, and lets the circuits be read in the
    // background as in the studio. False when that does not end within a generous bound.
    bool showPage() {
        controller->guiLoaded();
        const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (controller->getStatus().readingCircuits && std::chrono::steady_clock::now() < giveUp) {
            std::this_thread::yield();
            assets.advance(ProjectSpecReader::kPollMilliseconds);
        }
        return !tab.shown.empty() && !tab.shown.back().readingCircuits;
    }

    std::vector<LeftOutCircuit> expectedLeftOut() const {
        std::vector<LeftOutCircuit> expected;
        for (const DamagedCircuit& damaged : damagedCircuits()) {
            expected.push_back({damaged.name, damaged.reason});
        }
        std::sort(expected.begin(), expected.end(),
                  [](const LeftOutCircuit& a, const LeftOutCircuit& b) { return a.name < b.name; });
        return expected;
    }

    static void expectMainCountedAlone(const ProjectTabStatusDTO& shown) {
        EXPECT_EQ(shown.digitalOutputsUsed, 2);
        EXPECT_EQ(shown.digitalInputsUsed, 1);
        EXPECT_EQ(shown.analogOutputsUsed, 1);
        EXPECT_EQ(shown.analogInputsUsed, 0);
        EXPECT_EQ(shown.digitalPorts, 40);
    }

    fs::path folder;
    ostrel_test::ScriptedAccessoryBuilder accessories;
    LeftOutRecordingTab tab;
    std::unique_ptr<ProjectTabController> controller;
};

} // namespace

TEST_F(ProjectTabLeftOutTest, EachRefusedCircuitIsNamedWithItsReasonAndOnlyTheReadOnesAreCounted) {
    ASSERT_TRUE(showPage());
    const ProjectTabStatusDTO& shown = tab.shown.back();
    expectMainCountedAlone(shown);
    EXPECT_EQ(shown.leftOutCircuits, expectedLeftOut());
    EXPECT_TRUE(shown.folderGoneNote.empty());
    for (const LeftOutCircuit& circuit : shown.leftOutCircuits) {
        EXPECT_EQ(leftOutText(circuit), "Left out: " + circuit.name + ": " + circuit.reason);
    }

    // The build's polls refresh the page with the same facts.
    controller->guiPeriodicUpdate();
    EXPECT_EQ(tab.shown.back().leftOutCircuits, expectedLeftOut());
    expectMainCountedAlone(tab.shown.back());
}

TEST_F(ProjectTabLeftOutTest, MendedFilesAreCountedAtTheNextShowing) {
    ASSERT_TRUE(showPage());
    ASSERT_EQ(tab.shown.back().leftOutCircuits.size(), damagedCircuits().size());

    // Mended outside the studio, which therefore saved nothing: one of them now uses an analog input.
    for (const DamagedCircuit& damaged : damagedCircuits()) {
        writeCircuit(folder / "circuit" / (damaged.name + ".yml"), {});
    }
    writeCircuit(folder / "circuit" / "not_yaml.yml", {item("AnalogInput", "AI1", 0, 0, "2")});
    writeCircuit(folder / "circuit" / "vanished.yml", {});
    ASSERT_TRUE(showPage());
    const ProjectTabStatusDTO& shown = tab.shown.back();
    EXPECT_TRUE(shown.leftOutCircuits.empty());
    EXPECT_EQ(shown.analogInputsUsed, 1);
    EXPECT_EQ(shown.digitalOutputsUsed, 2);
    EXPECT_EQ(shown.digitalInputsUsed, 1);
    EXPECT_EQ(shown.analogOutputsUsed, 1);

    // All read: the next showing takes the spec at hand, reading nothing again.
    controller->guiLoaded();
    EXPECT_FALSE(tab.shown.back().readingCircuits);
    EXPECT_TRUE(tab.shown.back().leftOutCircuits.empty());
    EXPECT_EQ(assets.pending(), 0u);
}

TEST_F(ProjectTabLeftOutTest, AFolderThatHasGoneIsNotCountedAndCountsAgainOnceItIsBack) {
    ASSERT_TRUE(showPage());
    expectMainCountedAlone(tab.shown.back());
    const fs::path moved = dir / "demo-moved";
    fs::rename(folder, moved);

    const std::string note = "The folder of the project \"demo\", " + folder.string() +
                             ", is gone. Its circuits are not counted until it is back.";
    // Noticed when the page is shown again, and by the build's polls alike.
    for (const bool polled : {false, true}) {
        SCOPED_TRACE(polled ? "polled" : "shown");
        const std::size_t before = tab.shown.size();
        if (polled) {
            controller->guiPeriodicUpdate();
        } else {
            controller->guiLoaded();
        }
        ASSERT_GT(tab.shown.size(), before);
        const ProjectTabStatusDTO& shown = tab.shown.back();
        EXPECT_EQ(shown.folderGoneNote, note);
        EXPECT_FALSE(shown.readingCircuits);
        EXPECT_EQ(shown.digitalOutputsUsed, 0);
        EXPECT_EQ(shown.digitalInputsUsed, 0);
        EXPECT_EQ(shown.analogOutputsUsed, 0);
        EXPECT_EQ(shown.analogInputsUsed, 0);
        EXPECT_TRUE(shown.leftOutCircuits.empty());
    }

    // Back, with a circuit mended meanwhile: read afresh, not taken from what was counted before it went.
    fs::rename(moved, folder);
    writeCircuit(folder / "circuit" / "wrong_item.yml", {item("AnalogInput", "AI1", 0, 0, "2")});
    ASSERT_TRUE(showPage());
    const ProjectTabStatusDTO& shown = tab.shown.back();
    EXPECT_TRUE(shown.folderGoneNote.empty());
    EXPECT_EQ(shown.analogInputsUsed, 1);
    EXPECT_EQ(shown.digitalOutputsUsed, 2);
    ASSERT_EQ(shown.leftOutCircuits.size(), damagedCircuits().size() - 1);
    for (const LeftOutCircuit& circuit : shown.leftOutCircuits) {
        EXPECT_NE(circuit.name, "wrong_item");
    }
}

// The page's updates (a build's polls, a press) look at the files the port use was counted from: once another program
// has changed one, the circuits are read again and the page shows what the files hold, without being shown again.
TEST_F(ProjectTabLeftOutTest, AnUpdateAfterAnotherProgramChangedACircuitShowsWhatTheFilesHold) {
    ASSERT_TRUE(showPage());
    struct Case {
        const char* what;
        std::function<void()> change;
        std::size_t leftOut;
        int digitalOutputs;
    };
    const fs::path circuits = folder / "circuit";
    for (const Case& c : std::vector<Case>{
             {"main damaged", [&] { ostrel_test::writeFile(circuits / "main.yml", "is_main: true\nwidgets: [\n"); },
              damagedCircuits().size() + 1, 0},
             {"main mended, one output fewer",
              [&] {
                  writeCircuit(circuits / "main.yml",
                               {item("DigitalOutput", "DO1", 0, 0, "3"), item("DigitalInput", "DI1", 0, 40, "5"),
                                item("AnalogOutput", "AO1", 0, 60, "31")});
              },
              damagedCircuits().size(), 1},
             {"the vanished circuit back, with an output of its own",
              [&] { writeCircuit(circuits / "vanished.yml", {item("DigitalOutput", "DO9", 0, 0, "9")}); },
              damagedCircuits().size(), 2},
         }) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(ostrel_test::awaitFileClockPast(circuits / "main.yml"));
        c.change();
        controller->guiPeriodicUpdate();
        ASSERT_TRUE(tab.shown.back().readingCircuits) << "the change was not seen";
        const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (controller->getStatus().readingCircuits && std::chrono::steady_clock::now() < giveUp) {
            std::this_thread::yield();
            assets.advance(ProjectSpecReader::kPollMilliseconds);
        }
        const ProjectTabStatusDTO& shown = tab.shown.back();
        ASSERT_FALSE(shown.readingCircuits);
        EXPECT_EQ(shown.leftOutCircuits.size(), c.leftOut);
        EXPECT_EQ(shown.digitalOutputsUsed, c.digitalOutputs);
        // Nothing changed since: the next update reads nothing.
        controller->guiPeriodicUpdate();
        EXPECT_FALSE(tab.shown.back().readingCircuits);
    }
}

// A circuit that became a pipe behind the studio's back is not waited on: the page names it and why, and counts the
// others.
TEST_F(ProjectTabLeftOutTest, ACircuitThatBecameAPipeIsLeftOutWithItsReason) {
    const fs::path pipe = folder / "circuit" / "not_yaml.yml";
    fs::remove(pipe);
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    ostrel_test::WaitingReaderRelease release(pipe);
    const bool shownPage = showPage();
    release.finish();
    EXPECT_FALSE(release.releasedAReader()) << "the read of the circuits waited on the pipe";
    ASSERT_TRUE(shownPage);
    const ProjectTabStatusDTO& shown = tab.shown.back();
    expectMainCountedAlone(shown);
    const auto left = std::find_if(shown.leftOutCircuits.begin(), shown.leftOutCircuits.end(),
                                   [](const LeftOutCircuit& circuit) { return circuit.name == "not_yaml"; });
    ASSERT_NE(left, shown.leftOutCircuits.end());
    EXPECT_EQ(leftOutText(*left),
              "Left out: not_yaml: " + pipe.string() + " is not a plain file (a pipe); nothing is read from it");
    EXPECT_TRUE(fs::is_fifo(pipe));
}

// Plain files named like the log and monitor folders: the project opens all the same, and its page names each file
// and why at its next showing, while the circuits are counted and left out as ever. Once the files have given way to
// folders and the project is opened again, nothing more is named.
TEST_F(ProjectTabLeftOutTest, KindsLeftOutAtTheOpeningAreNamedWithTheFileInTheirPlace) {
    for (const char* kind : {"log", "monitor"}) {
        fs::remove_all(folder / kind);
        ostrel_test::writeFile(folder / kind, "notes\n");
    }
    ASSERT_TRUE(projectService.loadProject(folder.string()));
    ASSERT_TRUE(showPage());
    const ProjectTabStatusDTO& shown = tab.shown.back();
    const std::map<std::string, std::string> expected{
        {"log", (folder / "log").string() + " is a file, not a folder"},
        {"monitor", (folder / "monitor").string() + " is a file, not a folder"}};
    EXPECT_EQ(shown.leftOutKinds, expected);
    EXPECT_EQ(leftOutKindText("log", expected.at("log")),
              "Left out: the log folder: " + (folder / "log").string() + " is a file, not a folder");
    expectMainCountedAlone(shown);
    // The circuit whose file had vanished is no longer the project's.
    ASSERT_EQ(shown.leftOutCircuits.size(), damagedCircuits().size());
    for (const LeftOutCircuit& circuit : shown.leftOutCircuits) {
        EXPECT_NE(circuit.name, "vanished");
    }
    controller->guiPeriodicUpdate();
    EXPECT_EQ(tab.shown.back().leftOutKinds, expected);

    for (const char* kind : {"log", "monitor"}) {
        EXPECT_EQ(ostrel_test::readFile(folder / kind), "notes\n");
        fs::remove(folder / kind);
    }
    ASSERT_TRUE(projectService.loadProject(folder.string()));
    ASSERT_TRUE(showPage());
    EXPECT_TRUE(tab.shown.back().leftOutKinds.empty());
}

// A plain file named like the circuit folder: no circuit is counted or left out, the file is named, and the last
// build is judged as one that no circuit is newer than.
TEST_F(ProjectTabLeftOutTest, AFileInTheCircuitFoldersPlaceCountsNothingAndLeavesTheLastBuildUpToDate) {
    fs::remove_all(folder / "circuit");
    ostrel_test::writeFile(folder / "circuit", "notes\n");
    ostrel_test::writeFile(folder / "build" / "Ostrel.bin", "image");
    ASSERT_TRUE(projectService.loadProject(folder.string()));
    ASSERT_TRUE(showPage());
    const ProjectTabStatusDTO& shown = tab.shown.back();
    EXPECT_EQ(shown.leftOutKinds, (std::map<std::string, std::string>{
                                      {"circuit", (folder / "circuit").string() + " is a file, not a folder"}}));
    EXPECT_TRUE(shown.leftOutCircuits.empty());
    EXPECT_EQ(shown.digitalOutputsUsed + shown.digitalInputsUsed + shown.analogOutputsUsed + shown.analogInputsUsed, 0);
    EXPECT_EQ(shown.lastBuildState, 0);
    EXPECT_EQ(ostrel_test::readFile(folder / "circuit"), "notes\n");
}
