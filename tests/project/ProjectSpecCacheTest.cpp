// Requests for a project's spec from several threads: the project tab builds it on a worker while the GUI thread and
// a unit's write thread may ask for it too, and a tab that closes gives up its request.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <future>
#include <memory>
#include <string>
#include <thread>

#include "core/LoadProgress.h"
#include "model/ProjectSpec.h"
#include "model/files/designs/StudioCircuitSerializer.h"
#include "model/resources/Circuit.h"
#include "support/LogCapture.h"
#include "support/ProjectStack.h"
#include "support/TempDir.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

const char* const kReadLine = "Getting project spec for project: demo";

// Waits for a state that another thread brings about; false after a generous bound, so that a fault fails the test
// instead of hanging it.
bool waitFor(const std::function<bool()>& reached) {
    const auto giveUp = std::chrono::steady_clock::now() + 30s;
    while (!reached()) {
        if (std::chrono::steady_clock::now() > giveUp) {
            return false;
        }
        std::this_thread::yield();
    }
    return true;
}

std::size_t occurrences(const std::string& text, const std::string& part) {
    std::size_t count = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size())) {
        ++count;
    }
    return count;
}

class ProjectSpecCacheTest : public testing::Test, public ostrel_test::ProjectStack {
protected:
    // The project "demo" with a circuit of `inputs` digital inputs on ports 0 to 39, large enough that reading it
    // takes a while, and the interface description of a build.
    void SetUp() override {
        folder = dir / "demo";
        fs::create_directories(folder / "circuit");
        Circuit circuit;
        for (int i = 0; i < inputs; ++i) {
            DesignItem input = *circuitFactory.createItem("DigitalInput");
            input.attributes["Name"] = "DI" + std::to_string(i);
            input.attributes["Port"] = std::to_string(i % 40);
            input.y = 20.0 * i;
            circuit.items.emplace("DI" + std::to_string(i), std::move(input));
        }
        const std::vector<char> text = StudioCircuitSerializer().serialize(circuit);
        ostrel_test::writeFile(folder / "circuit" / "main.yml", std::string(text.begin(), text.end()));
        ostrel_test::writeFile(folder / "build" / "interface.yml",
                               ostrel_test::readFile(std::string(OSTREL_TEST_DATA_DIR) + "/files/interface.yml"));
        ASSERT_TRUE(projectService.loadProject(folder.string()));
    }

    void expectWhole(const std::shared_ptr<const ProjectSpec>& spec) {
        ASSERT_NE(spec, nullptr);
        ASSERT_EQ(spec->circuits.count("main"), 1u);
        EXPECT_EQ(spec->circuits.at("main")->items.size(), static_cast<std::size_t>(inputs));
        EXPECT_EQ(spec->digitalPortStates, std::vector<int>(40, 2));
        EXPECT_FALSE(spec->interface.signals.empty());
    }

    static constexpr int inputs = 20000;
    const std::vector<std::string> path{"projects", "demo"};
    ostrel_test::TempDir dir;
    fs::path folder;
};

TEST_F(ProjectSpecCacheTest, ARequestMadeWhileAnotherBuildsTheSpecWaitsForItInsteadOfReadingAgain) {
    ostrel_test::LogCapture log{ostrel::INFO};
    auto first = std::async(std::launch::async, [this] { return projectService.getProjectSpec(path); });
    ASSERT_TRUE(waitFor([&] { return log.contains(kReadLine); }));
    const std::shared_ptr<const ProjectSpec> second = projectService.getProjectSpec(path);
    const std::shared_ptr<const ProjectSpec> firstSpec = first.get();
    expectWhole(second);
    EXPECT_EQ(second.get(), firstSpec.get());
    EXPECT_EQ(occurrences(log.text(), kReadLine), 1u) << log.text();
    EXPECT_EQ(projectService.findProjectSpec(path).get(), second.get());
}

TEST_F(ProjectSpecCacheTest, ARequestMadeAfterAFileChangedDuringABuildGetsTheChangeNotThatBuild) {
    ostrel_test::LogCapture log{ostrel::INFO};
    auto first = std::async(std::launch::async, [this] { return projectService.getProjectSpec(path); });
    ASSERT_TRUE(waitFor([&] { return log.contains(kReadLine); }));
    ASSERT_TRUE(projectService.createResource({"projects", "demo", "circuit", "added"}));
    const std::shared_ptr<const ProjectSpec> after = projectService.getProjectSpec(path);
    const std::shared_ptr<const ProjectSpec> during = first.get();
    expectWhole(after);
    EXPECT_EQ(after->circuits.count("added"), 1u);
    // Whatever the first build saw, only the spec of the files as they are now is kept.
    EXPECT_EQ(projectService.findProjectSpec(path).get(), after.get());
    if (during->circuits.count("added") == 0) {
        EXPECT_NE(during.get(), after.get());
    }
}

// Another program writes the circuit while a build reads it: a request made after the write, waiting for that build
// or not, gets the circuit as written, and so does whoever asks next.
TEST_F(ProjectSpecCacheTest, ARequestMadeAfterAnotherProgramWroteDuringABuildGetsTheFileAsWritten) {
    ostrel_test::LogCapture log{ostrel::INFO};
    auto first = std::async(std::launch::async, [this] { return projectService.getProjectSpec(path); });
    ASSERT_TRUE(waitFor([&] { return log.contains(kReadLine); }));
    Circuit one;
    DesignItem input = *circuitFactory.createItem("DigitalInput");
    input.attributes["Name"] = "DI0";
    input.attributes["Port"] = "7";
    one.items.emplace("DI0", input);
    const std::vector<char> text = StudioCircuitSerializer().serialize(one);
    ostrel_test::writeFile(folder / "circuit" / "main.yml", std::string(text.begin(), text.end()));

    const std::shared_ptr<const ProjectSpec> after = projectService.getProjectSpec(path);
    first.get();
    ASSERT_EQ(after->circuits.count("main"), 1u);
    EXPECT_EQ(after->circuits.at("main")->items.size(), 1u);
    EXPECT_EQ(after->digitalPortStates[7], 2);
    EXPECT_EQ(after->digitalPortStates[0], 0);
    EXPECT_EQ(projectService.getProjectSpec(path)->circuits.at("main")->items.size(), 1u);
}

TEST_F(ProjectSpecCacheTest, ACancelledRequestGivesNothingAndLeavesNothingCached) {
    LoadProgress cancelledBefore;
    cancelledBefore.cancel();
    EXPECT_EQ(projectService.getProjectSpec(path, &cancelledBefore), nullptr);
    EXPECT_EQ(projectService.findProjectSpec(path), nullptr);

    // Cancelled while the circuit is being read: the request ends soon after, with nothing.
    LoadProgress progress;
    auto request = std::async(std::launch::async, [&] { return projectService.getProjectSpec(path, &progress); });
    ASSERT_TRUE(waitFor([&] { return progress.fraction() > 0.0; }));
    progress.cancel();
    ASSERT_EQ(request.wait_for(30s), std::future_status::ready);
    EXPECT_EQ(request.get(), nullptr);
    EXPECT_EQ(projectService.findProjectSpec(path), nullptr);

    // Nothing half-read was kept: the next request gives the whole spec.
    expectWhole(projectService.getProjectSpec(path));
}

TEST_F(ProjectSpecCacheTest, WhenTheBuildAnotherRequestWaitsForIsCancelledThatRequestBuildsTheSpecItself) {
    ostrel_test::LogCapture log{ostrel::INFO};
    LoadProgress tabProgress;
    auto tab = std::async(std::launch::async, [&] { return projectService.getProjectSpec(path, &tabProgress); });
    ASSERT_TRUE(waitFor([&] { return log.contains(kReadLine); }));
    auto other = std::async(std::launch::async, [this] { return projectService.getProjectSpec(path); });
    tabProgress.cancel();
    ASSERT_EQ(tab.wait_for(30s), std::future_status::ready);
    const std::shared_ptr<const ProjectSpec> spec = other.get();
    expectWhole(spec);
    EXPECT_EQ(projectService.findProjectSpec(path).get(), spec.get());

    // A waiter that gives up returns at once; the build it waited for goes on for the others.
    const std::size_t readsBefore = occurrences(log.text(), kReadLine);
    projectService.invalidateProjectSpecCache("demo");
    auto builder = std::async(std::launch::async, [this] { return projectService.getProjectSpec(path); });
    ASSERT_TRUE(waitFor([&] { return occurrences(log.text(), kReadLine) > readsBefore; }));
    LoadProgress waiterProgress;
    auto waiter = std::async(std::launch::async, [&] { return projectService.getProjectSpec(path, &waiterProgress); });
    waiterProgress.cancel();
    ASSERT_EQ(waiter.wait_for(30s), std::future_status::ready);
    const std::shared_ptr<const ProjectSpec> given = waiter.get();
    expectWhole(builder.get());
    // Either it had given up, or the build had ended before it asked.
    EXPECT_TRUE(given == nullptr || given == projectService.findProjectSpec(path));
}

TEST_F(ProjectSpecCacheTest, TheSignalsOfTheLastBuildAreReadWithoutReadingACircuit) {
    ostrel_test::LogCapture log{ostrel::INFO};
    const std::shared_ptr<const ProjectInterface> signals = projectService.getProjectSignals("demo");
    EXPECT_FALSE(log.contains(kReadLine));
    EXPECT_EQ(projectService.findProjectSpec(path), nullptr);

    const std::shared_ptr<const ProjectSpec> spec = projectService.getProjectSpec(path);
    ASSERT_EQ(signals->signals.size(), spec->interface.signals.size());
    for (const auto& [name, signal] : spec->interface.signals) {
        ASSERT_EQ(signals->signals.count(name), 1u) << name;
        EXPECT_EQ(signals->signals.at(name).address, signal.address) << name;
        EXPECT_EQ(signals->signals.at(name).defaultValue, signal.defaultValue) << name;
    }
    // Once the spec is cached, its own signals are given.
    EXPECT_EQ(projectService.getProjectSignals("demo").get(), &spec->interface);

    // A project that is not open has none, and says so as a spec request would.
    ostrel_test::LogCapture unknown{ostrel::WARNING};
    EXPECT_TRUE(projectService.getProjectSignals("nothing")->signals.empty());
    EXPECT_TRUE(unknown.contains("No open project named nothing; its spec is empty."));
}

} // namespace
