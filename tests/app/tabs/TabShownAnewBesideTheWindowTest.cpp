// A shown circuit's file changed by another program: the tab that takes its place is made from the file read beside
// the window, on the project's own looking thread, never on the window's.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "app/ControllerFixture.h"
#include "app/tabs/ResourceTabController.h"
#include "support/AppCoreHarness.h"
#include "support/FileClock.h"
#include "support/HeldLooks.h"

namespace {

namespace fs = std::filesystem;

class TabShownAnewBesideTheWindowTest : public testing::Test {
protected:
    // Moves the window's timer on until the condition holds; false once a generous bound passed.
    bool turnUntil(const std::function<bool()>& condition) {
        const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (!condition()) {
            if (std::chrono::steady_clock::now() > giveUp) {
                return false;
            }
            core.assets.advance(10);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return true;
    }

    // The user's messages, and what the test does as each is shown.
    struct NotedMessages : ostrel_test::ScriptedAccessoryBuilder {
        void showMessage(MessageKind kind, const std::string& title, const std::string& text) override {
            ScriptedAccessoryBuilder::showMessage(kind, title, text);
            if (onMessage) {
                onMessage();
            }
        }
        std::function<void()> onMessage;
    };

    // Looks run on the projects' looking threads, as in the studio.
    ostrel_test::AppCoreHarness core{false};
    NotedMessages messages;
    std::optional<ostrel_test::HeldLooks> gate;
    controller_fixture::CircuitWriter circuits{core.circuitFactory};
};

// The project's disk stalls as the change is told: the tab stays as it is, the window does not wait, and the new tab
// is made once the disk answers.
TEST_F(TabShownAnewBesideTheWindowTest, TheReplacingTabWaitsForAStalledDiskBesideTheWindow) {
    const fs::path file = core.dir / "demo" / "circuit" / "main.yml";
    circuits.writeGroundedResistor(file);
    ASSERT_TRUE(core.openProject("demo"));
    const std::vector<std::string> path{"projects", "demo", "circuit", "main"};
    core.navigation.navigateToPath(path);
    ASSERT_TRUE(turnUntil([&] { return core.factories.resourceTabs.size() == 1; }));
    const ResourceDTO* opened = core.factories.resourceTabs.back()->resource.get();
    ResourceTabController followed{core.projectService, core.navigation, messages, core.saves};
    followed.followFile(opened->segments, opened->readFrom, core.assets);
    followed.tabShown(true);

    // The disk stops answering as the studio tells the user of the change, before the file is read again.
    messages.onMessage = [&] { gate.emplace(core.projectService, "demo"); };
    ASSERT_TRUE(ostrel_test::awaitFileClockPast(file));
    circuits.writeCircuit(file, {circuits.item("Resistor", "R1", 10, 0), circuits.item("Capacitor", "C7", 30, 0)});
    ASSERT_TRUE(turnUntil([&] { return gate.has_value(); })) << "the change was not told";
    for (int turn = 0; turn < 100; ++turn) {
        core.assets.advance(10);
    }
    EXPECT_EQ(core.factories.resourceTabs.size(), 1u) << "the file was read where the window waited for the disk";
    EXPECT_EQ(core.navigation.getCurrentPath(), path);

    gate.reset();
    ASSERT_TRUE(turnUntil([&] { return core.factories.resourceTabs.size() == 2; })) << "the tab was not shown anew";
    const auto* circuit = dynamic_cast<const Circuit*>(core.factories.resourceTabs.back()->resource->resource.get());
    ASSERT_NE(circuit, nullptr);
    EXPECT_EQ(circuit->items.count("C7"), 1u) << "the new tab does not show the file as the other program left it";
}

} // namespace
