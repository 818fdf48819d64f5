// A circuit saved while the project tab is still reading the project's circuits: what the tab asks for after the
// save, a build or the port use, must come from the files as saved, never from the read that began before.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "ControllerFixture.h"
#include "app/tabs/ProjectTabController.h"
#include "model/resources/ResourceDTO.h"
#include "project/GatedCircuitFile.h"
#include "ui/tabs/ProjectTab.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

// A build that only starts: enough to see which spec a Build press was given.
class StartedBuild : public DesignImplementer {
public:
    explicit StartedBuild(std::shared_ptr<const ProjectSpec> spec) : DesignImplementer(std::move(spec)) {}
    void start() override { status = {1, 0.0, ""}; }
    void stop() override { status = {5, 0.0, ""}; }
};

int digitalInputsOf(const ProjectSpec& spec) {
    return static_cast<int>(std::count(spec.digitalPortStates.begin(), spec.digitalPortStates.end(), 2));
}

class SpecReadAfterSaveTest : public controller_fixture::ServicesTest {
protected:
    // The project "demo" with a small circuit of one digital input, whose spec has been read once (so the small
    // circuit's part is kept), then a second circuit that a read cannot get past until the test lets it.
    void prepare() {
        folder = dir / "demo";
        writeCircuit(folder / "circuit" / "a_small.yml", {item("DigitalInput", "DI1", 0, 0, "5")});
        ASSERT_TRUE(projectService.loadProject(folder.string()));
        ASSERT_EQ(digitalInputsOf(*projectService.getProjectSpec(project)), 1);

        Circuit large;
        for (int i = 0; i < 1000; ++i) {
            DesignItem resistor = item("Resistor", "R" + std::to_string(i), 40.0 * (i % 50), 40.0 * (i / 50));
            large.items.emplace(resistor.attributes.at("Name"), std::move(resistor));
        }
        const std::vector<char> text = StudioCircuitSerializer().serialize(large);
        gate = std::make_unique<ostrel_test::GatedCircuitFile>(repository, folder / "circuit" / "b_large.yml",
                                                               std::string(text.begin(), text.end()));
        ASSERT_TRUE(projectService.openResource({"projects", "demo", "circuit", "b_large"}));

        controller = std::make_unique<ProjectTabController>(
            projectService.getProject("demo"), projectService, resourceService, appConfig, assets, accessories, saves,
            [this](std::shared_ptr<const ProjectSpec> spec, const std::string&, const std::string&) {
                built.push_back(spec);
                return std::make_unique<StartedBuild>(std::move(spec));
            });
        controller->setTab(&tab);
    }

    // The gate first: a read still waiting for it is let through, so that the controller can join its worker.
    void finish() {
        gate.reset();
        controller.reset();
        built.clear();
        projectService.closeProject("demo");
        fs::remove_all(folder);
    }

    void TearDown() override { finish(); }

    // Saves the small circuit with a second digital input, as the circuit editor saves it.
    void saveSecondInput() {
        auto circuit = std::make_shared<Circuit>();
        for (const DesignItem& placed :
             {item("DigitalInput", "DI1", 0, 0, "5"), item("DigitalInput", "DI2", 0, 20, "6")}) {
            circuit->items[placed.attributes.at("Name")] = placed;
        }
        ASSERT_TRUE(projectService.saveResource({"projects", "demo", "circuit", "a_small"}, ResourceDTO(circuit)));
    }

    // Lets the reads run as in the studio (the timer hands what they read over; each read of the gated circuit is
    // let through) until `over` holds; false when it does not within a generous bound.
    bool readUntil(const std::function<bool()>& over) {
        const auto giveUp = std::chrono::steady_clock::now() + 30s;
        while (!over()) {
            if (std::chrono::steady_clock::now() > giveUp) {
                return false;
            }
            if (gate->readerWaiting()) {
                gate->serve();
            }
            std::this_thread::yield();
            assets.advance(ProjectSpecReader::kPollMilliseconds);
        }
        return true;
    }

    const std::vector<std::string> project{"projects", "demo"};
    fs::path folder;
    std::unique_ptr<ostrel_test::GatedCircuitFile> gate;
    ostrel_test::ScriptedAccessoryBuilder accessories;
    controller_fixture::LastStatusTab tab;
    std::vector<std::shared_ptr<const ProjectSpec>> built;
    std::unique_ptr<ProjectTabController> controller;
};

TEST_F(SpecReadAfterSaveTest, WhatTheTabAsksForAfterASaveDuringARead) {
    struct Case {
        const char* name;
        bool build; // a Build press, else the tab shown again
    };
    for (const Case& c : {Case{"Build pressed", true}, Case{"tab shown again", false}}) {
        SCOPED_TRACE(c.name);
        ASSERT_NO_FATAL_FAILURE(prepare());
        // The tab is shown: its read has looked at the small circuit and is inside the large one.
        controller->guiLoaded();
        ASSERT_TRUE(tab.last.readingCircuits);
        ASSERT_TRUE(gate->awaitReader());
        ASSERT_NO_FATAL_FAILURE(saveSecondInput());
        if (c.build) {
            controller->clickBuildButton();
            assets.advance(1);
            ASSERT_TRUE(readUntil([this] { return !built.empty(); }));
            ASSERT_EQ(built.size(), 1u);
            EXPECT_EQ(digitalInputsOf(*built[0]), 2);
            EXPECT_EQ(tab.last.buildStatus, 1);
        } else {
            controller->guiLoaded();
            ASSERT_TRUE(readUntil([this] { return !tab.last.readingCircuits; }));
        }
        // The port use shown last is the saved circuit's.
        EXPECT_FALSE(tab.last.readingCircuits);
        EXPECT_EQ(tab.last.digitalInputsUsed, 2);
        finish();
    }
}

// Another program writes a circuit that a read under way has already looked at: the studio changed nothing, so the
// requests made before and after the write wait for that read, and each gets the files as written.
TEST_F(SpecReadAfterSaveTest, RequestsAnsweredByAReadDuringWhichAnotherProgramWroteGetTheFilesAsWritten) {
    ASSERT_NO_FATAL_FAILURE(prepare());
    ProjectSpecReader reader(assets, projectService, project);
    std::vector<std::shared_ptr<const ProjectSpec>> answers;
    const auto answer = [&answers](std::shared_ptr<const ProjectSpec> spec) { answers.push_back(std::move(spec)); };
    reader.request(answer);
    ASSERT_TRUE(gate->awaitReader());
    ASSERT_TRUE(reader.answersCurrentFiles());

    writeCircuit(folder / "circuit" / "a_small.yml",
                 {item("DigitalInput", "DI1", 0, 0, "5"), item("DigitalInput", "DI2", 0, 20, "6")});
    reader.request(answer);
    ASSERT_TRUE(readUntil([&answers] { return answers.size() == 2; }));
    for (const std::shared_ptr<const ProjectSpec>& spec : answers) {
        EXPECT_EQ(digitalInputsOf(*spec), 2);
    }
    EXPECT_FALSE(reader.isReading());
}

} // namespace
