// The main circuit chosen while the project's disk stalls: the choice is written beside the window, with the documents'
// saves, so that the window does not wait and a quit knows what is not on disk yet.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "app/ControllerFixture.h"
#include "app/saving/DocumentSaves.h"
#include "app/tabs/MainCircuitChoice.h"
#include "support/HeldLooks.h"
#include "support/ManualAssetManager.h"
#include "support/ProjectStack.h"
#include "support/TempDir.h"

namespace {

namespace fs = std::filesystem;

// The project "demo" of two circuits that may each be the top, "alpha" marked as the main one; its saves are written
// on the project's own looking thread, as in the studio, answered on a hand-driven window clock.
class MainCircuitChoiceHeldDiskTest : public testing::Test, public ostrel_test::ProjectStack {
protected:
    void SetUp() override {
        folder = dir.path() / "demo";
        circuits.writeGroundedResistor(fileOf("alpha"));
        circuits.writeGroundedResistor(fileOf("beta"));
        const std::string alpha = ostrel_test::readFile(fileOf("alpha"));
        ostrel_test::writeFile(fileOf("alpha"), "is_main: true" + alpha.substr(alpha.find('\n')));
        ASSERT_TRUE(projectService.loadProject(folder.string()));
        spec = projectService.getProjectSpec({"projects", "demo"});
        ASSERT_TRUE(spec);
        ASSERT_EQ(spec->topCandidates, (std::vector<std::string>{"alpha", "beta"}));
    }

    fs::path fileOf(const std::string& circuit) const { return folder / "circuit" / (circuit + ".yml"); }
    std::string markOf(const std::string& circuit) const {
        const std::string text = ostrel_test::readFile(fileOf(circuit));
        return text.substr(0, text.find('\n'));
    }

    // Moves the window's clock until the choice's outcome is handed over; false when it is not within a generous
    // bound.
    bool outcomeHanded() {
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (!outcome && std::chrono::steady_clock::now() < until) {
            assets.advance(10);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return outcome.has_value();
    }

    ostrel_test::TempDir dir;
    fs::path folder;
    controller_fixture::CircuitWriter circuits{circuitFactory};
    ostrel_test::ManualAssetManager assets;
    DocumentSaves saves{projectService, assets};
    MainCircuitChoice choice{projectService, saves, assets};
    std::shared_ptr<const ProjectSpec> spec;
    std::optional<MainCircuitChoice::Outcome> outcome;
    // The project's looking thread held, as a disk that stalls holds what is asked of it behind the job it stalls.
    std::optional<ostrel_test::HeldLooks> gate;
};

// The choice returns at once while the disk is held; what waits is among the saves the quit asks about; once the disk
// answers, the chosen circuit is marked and the other unmarked, in that order.
TEST_F(MainCircuitChoiceHeldDiskTest, AChoiceWhileTheDiskStallsWaitsBesideTheWindowAndIsWrittenOnceItAnswers) {
    gate.emplace(projectService, "demo");
    ASSERT_TRUE(choice.choose(spec, "beta", [this](const MainCircuitChoice::Outcome& told) { outcome = told; }));
    assets.advance(100);
    EXPECT_FALSE(outcome) << "the choice answered before its files were written";
    EXPECT_TRUE(choice.pending());
    ASSERT_TRUE(saves.pending()) << "the quit would not know of the choice's write";
    ASSERT_EQ(saves.waiting().size(), 1u);
    EXPECT_EQ(saves.waiting().front().segments, (std::vector<std::string>{"projects", "demo", "circuit", "beta"}));
    EXPECT_EQ(markOf("beta"), "is_main: false");

    gate.reset();
    ASSERT_TRUE(outcomeHanded());
    EXPECT_TRUE(outcome->wrote);
    EXPECT_EQ(outcome->refusal, "");
    EXPECT_EQ(markOf("beta"), "is_main: true");
    EXPECT_EQ(markOf("alpha"), "is_main: false");
}

// Another program marks the chosen circuit's file while the choice waits for the disk: the write is refused at its
// look, nothing is written over the change, and the other circuit keeps its mark.
TEST_F(MainCircuitChoiceHeldDiskTest, AnotherProgramsChangeWhileTheChoiceWaitsIsKeptAndTheChoiceRefused) {
    gate.emplace(projectService, "demo");
    ASSERT_TRUE(choice.choose(spec, "beta", [this](const MainCircuitChoice::Outcome& told) { outcome = told; }));
    const std::string beta = ostrel_test::readFile(fileOf("beta"));
    const std::string changed = "is_main: false\n# kept by the other program" + beta.substr(beta.find('\n'));
    ostrel_test::writeFile(fileOf("beta"), changed);
    gate.reset();
    ASSERT_TRUE(outcomeHanded());
    EXPECT_FALSE(outcome->wrote);
    EXPECT_EQ(outcome->refusal.rfind(MainCircuitChoice::kNotChanged, 0), 0u) << outcome->refusal;
    EXPECT_EQ(ostrel_test::readFile(fileOf("beta")), changed);
    EXPECT_EQ(markOf("alpha"), "is_main: true");
}

} // namespace
