#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "app/BesideWindow.h"
#include "app/ControlBarController.h"
#include "device/DeviceBench.h"
#include "support/AppCoreHarness.h"
#include "support/HeldLooks.h"
#include "support/ManualAssetManager.h"
#include "support/ScriptedAccessoryBuilder.h"

// Run on the control bar looks whether the unit's project folder is still there beside the window, on the project's
// own looking thread: while that thread is held, as a disk that stops answering holds it, the run waits, the bar shows
// the unit as it is and, after the patience, why it waits; the unit runs once the look answers, unless Stop was pressed
// meanwhile.

namespace {

using ostrel_test::DeviceBench;
using ostrel_test::HeldLooks;

constexpr auto kPatienceMs = BesideWindow<bool>::kPatience.count();

class RunWaitsForItsFolderTest : public testing::Test {
protected:
    RunWaitsForItsFolderTest() {
        controlBar.setMessageBuilder(&messages);
        controlBar.setCurrentDevice(ostrel_test::UnitStack::kSerial);
    }

    int unitState() {
        bench.sync([] {});
        return bench.controller().getDeviceState().state;
    }

    // Moves the window's timer on, a little at a time, until the condition holds; false once a generous bound passed.
    bool turnUntil(const std::function<bool()>& condition) {
        const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (!condition()) {
            if (std::chrono::steady_clock::now() > giveUp) {
                return false;
            }
            assets.advance(5);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return true;
    }

    // Whether every look asked of the project's disk so far has run: one asked after them has.
    bool looksPassed() {
        auto passed = std::make_shared<std::atomic<bool>>(false);
        bench.projects.lookingThread(DeviceBench::kProject).post([passed] { passed->store(true); });
        return turnUntil([&] { return passed->load(); });
    }

    // Holds the unit's write thread, as a busy unit holds it, until `released` is set (at the latest when the test
    // ends): what is queued on the unit meanwhile waits.
    void holdTheUnit() {
        bench.controller().addRequest(
            [this] {
                while (!released.load()) {
                    std::this_thread::yield();
                }
            },
            "hold");
    }
    void TearDown() override { released.store(true); }

    std::string waitNote() const { return "The unit starts once the disk of " + bench.folder.string() + " answers."; }

    // Before the bench, whose unit's write thread may read it to its end.
    std::atomic<bool> released{false};
    DeviceBench bench{ostrel::platform::SimulatedImageUnit::Clock::RealTime};
    ostrel_test::ManualAssetManager assets;
    ostrel_test::ScriptedAccessoryBuilder messages;
    ostrel_test::RecordingBackgroundService background;
    ControlBarController controlBar{assets, bench.service, bench.devices, background};
};

} // namespace

TEST_F(RunWaitsForItsFolderTest, ARunWaitsForTheLookAtItsFolderAndSaysWhyAfterThePatience) {
    ASSERT_TRUE(bench.bootAndLoad());
    {
        HeldLooks held(bench.projects, DeviceBench::kProject);
        controlBar.clickPlayCallback();
        // Shown as it is at once, so that the bar does not show it running.
        EXPECT_EQ(controlBar.getBarState().state, 2);
        EXPECT_EQ(controlBar.getBarState().waitNote, "");
        assets.advance(kPatienceMs + ControlBarController::kRefreshMilliseconds);
        EXPECT_EQ(unitState(), 2) << "started before its folder was looked at";
        EXPECT_EQ(controlBar.getBarState().waitNote, waitNote());
    }
    ASSERT_TRUE(turnUntil([&] { return unitState() == 4; })) << "not started once the look answered";
    EXPECT_EQ(controlBar.getBarState().waitNote, "");
    EXPECT_TRUE(messages.messages.empty());
}

TEST_F(RunWaitsForItsFolderTest, StopPressedWhileARunWaitsForItsFolderKeepsTheUnitFromStarting) {
    ASSERT_TRUE(bench.bootAndLoad());
    {
        HeldLooks held(bench.projects, DeviceBench::kProject);
        controlBar.clickPlayCallback();
        assets.advance(kPatienceMs + ControlBarController::kRefreshMilliseconds);
        ASSERT_EQ(controlBar.getBarState().waitNote, waitNote());
        controlBar.clickStopCallback();
        EXPECT_EQ(controlBar.getBarState().waitNote, "") << "the bar still said the run waits";
    }
    // The look answers, and what it answered is taken: the run it was asked for is not started.
    ASSERT_TRUE(looksPassed());
    assets.advance(kPatienceMs);
    EXPECT_EQ(unitState(), 2) << "started though Stop was pressed while it waited";

    // A later Run goes as ever.
    controlBar.clickPlayCallback();
    ASSERT_TRUE(turnUntil([&] { return unitState() == 4; }));
}

TEST_F(RunWaitsForItsFolderTest, APlayPressedAgainOverAQueuedOrGoingRunAsksForNothing) {
    ASSERT_TRUE(bench.bootAndLoad());
    controlBar.periodicTask();
    // The unit's write thread is held, as a busy unit holds it, so that the start stays queued.
    holdTheUnit();
    controlBar.clickPlayCallback();
    ASSERT_TRUE(looksPassed());
    assets.advance(ControlBarController::kRefreshMilliseconds);
    // Shown as started, and so on every refresh until the unit takes its start.
    EXPECT_EQ(controlBar.getBarState().state, 0) << "the bar offered to start the run again";
    assets.advance(ControlBarController::kRefreshMilliseconds);
    EXPECT_EQ(controlBar.getBarState().state, 0) << "a refresh showed the queued start as not asked for";

    // The folder goes, and "play" is pressed again from a bar drawn before: no second look, no refusal of the run.
    std::filesystem::rename(bench.folder, bench.folder.string() + "-moved");
    controlBar.clickPlayCallback();
    released.store(true);
    ASSERT_TRUE(turnUntil([&] { return unitState() == 4; }));
    controlBar.clickPlayCallback();
    ASSERT_TRUE(looksPassed());
    assets.advance(kPatienceMs + ControlBarController::kRefreshMilliseconds);
    EXPECT_EQ(controlBar.getBarState().state, 0);
    EXPECT_TRUE(messages.messages.empty()) << messages.messages.front().text;
}

TEST_F(RunWaitsForItsFolderTest, AStopPressedWhileTheStartIsQueuedShowsTheUnitStopped) {
    ASSERT_TRUE(bench.bootAndLoad());
    holdTheUnit();
    controlBar.clickPlayCallback();
    ASSERT_TRUE(looksPassed());
    controlBar.clickStopCallback();
    controlBar.clickStopCallback();
    EXPECT_EQ(controlBar.getBarState().state, 2);
    released.store(true);
    // The stop runs after the start it was pressed over: the unit ends ready.
    ASSERT_TRUE(turnUntil([&] {
        bench.sync([] {});
        return bench.controller().getDeviceState().state == 2;
    }));
}
