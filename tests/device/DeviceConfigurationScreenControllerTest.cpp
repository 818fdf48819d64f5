/*
 * Drives a unit's configuration controller through a fake screen. A test puts the user's input in
 * screen.choices or edits bench.configuration() directly, then calls a click, a selector or
 * onUpdate. It then compares the stored configuration with the last entry of screen.states, the
 * record of what the controller sent. Both sides are checked because the controller repairs stored
 * selections as well as showing them. The monitor controller is passed in because loading a
 * project must also reset what the monitor has loaded.
 */
#include "device/DeviceConfigurationScreenController.h"
#include "DeviceBench.h"
#include "FakeScreens.h"
#include "device/DeviceMonitorScreenController.h"

#include <gtest/gtest.h>

#include <limits>

#include <filesystem>

using ostrel_test::DeviceBench;
using ostrel_test::FakeConfigurationScreen;

namespace {

class DeviceConfigurationScreenControllerTest : public testing::Test {
protected:
    // The members are all built before this body runs, so the screen exists by the time its
    // address is handed over.
    DeviceConfigurationScreenControllerTest() { controller.setScreen(&screen); }

    const std::string serial = ostrel_test::UnitStack::kSerial;
    DeviceBench bench;
    // Declaration order matters here: both controllers are built from parts of bench, and the
    // second one also takes this one.
    DeviceMonitorScreenController monitorController{bench.device->toDTO(), bench.devices, bench.service,
                                                    bench.projects};
    DeviceConfigurationScreenController controller{bench.device->toDTO(), bench.devices, bench.service, bench.projects,
                                                   monitorController};
    FakeConfigurationScreen screen;
};

} // namespace

TEST_F(DeviceConfigurationScreenControllerTest, StaleSelectionsAreRepairedOnTheNextUpdate) {
    bench.saveLogSetup("run", {{"Ramp", "1"}});
    bench.saveMonitor("B", {});
    // Saved after B, so A being chosen below shows that the first one saved is not simply taken.
    bench.saveMonitor("A", {});
    bench.saveConfiguration("fast", {});
    bench.configuration().logSetupName = "deleted";
    bench.configuration().logEnabled = true;
    bench.configuration().scopeLogSetupName = "gone";
    bench.configuration().scopeLogSetupSelected = true;

    // One update repairs everything and sends a single state. "deleted" and "gone" match no saved
    // log setup, so both names are emptied and their switches go off; "run" is not put in their
    // place. The unset monitor, in contrast, is filled in with A and selected.
    controller.onUpdate(HILDeviceStateDTO{});
    ASSERT_EQ(screen.states.size(), 1u);
    const auto& shown = screen.states.back();
    EXPECT_EQ(shown.logSetup, "");
    EXPECT_FALSE(shown.logEnabled);
    EXPECT_EQ(shown.logSetups, (std::vector<std::string>{"run"}));
    // "default" heads the list although this test saves no configuration of that name.
    EXPECT_EQ(shown.configurations, (std::vector<std::string>{"default", "fast"}));
    EXPECT_EQ(shown.projects, (std::vector<std::string>{DeviceBench::kProject}));
    EXPECT_EQ(shown.project, DeviceBench::kProject);

    const DeviceConfiguration& stored = bench.configuration();
    EXPECT_EQ(stored.monitorName, "A");
    EXPECT_TRUE(stored.monitorSelected);
    EXPECT_EQ(stored.scopeLogSetupName, "");
    EXPECT_FALSE(stored.scopeLogSetupSelected);
    EXPECT_FALSE(stored.logEnabled);
}

TEST_F(DeviceConfigurationScreenControllerTest, UnitStatesSetTheScreenFlags) {
    struct Case {
        std::int32_t state;
        bool booting, loaded, running;
    };
    // Loaded stays true while running, so 2 sets loaded alone and 3 and 4 set both flags. State 7
    // shows that a number outside 1 to 4 leaves all three off.
    for (const Case& c : {Case{0, false, false, false}, Case{1, true, false, false}, Case{2, false, true, false},
                          Case{3, false, true, true}, Case{4, false, true, true}, Case{7, false, false, false}}) {
        HILDeviceStateDTO state;
        state.state = c.state;
        controller.onUpdate(state);
        const auto& shown = screen.states.back();
        EXPECT_EQ(shown.booting, c.booting) << c.state;
        EXPECT_EQ(shown.loaded, c.loaded) << c.state;
        EXPECT_EQ(shown.running, c.running) << c.state;
        // A click re-sends the last unit state.
        controller.forceUpdate();
        EXPECT_EQ(screen.states.back().loaded, c.loaded) << c.state;
    }
}

TEST_F(DeviceConfigurationScreenControllerTest, SelectorsAndSwitchesChangeTheUnitsSelections) {
    bench.saveLogSetup("b", {});
    bench.saveLogSetup("a", {});
    bench.saveConfiguration("fast", {});

    screen.choices.configuration = "default";
    // "default" is stored as the empty name. "fast" is put in first so that the clearing can be
    // seen.
    bench.configuration().parameterConfiguration = "fast";
    controller.updateParameterConfig();
    EXPECT_EQ(bench.configuration().parameterConfiguration, "");
    screen.choices.configuration = "fast";
    controller.updateParameterConfig();
    EXPECT_EQ(bench.configuration().parameterConfiguration, "fast");

    screen.choices.executionSpeed = 8;
    controller.setExecutionSpeed();
    EXPECT_EQ(bench.configuration().executionSpeed, 8u);
    // The setter sends a new state by itself, without waiting for the next onUpdate.
    EXPECT_EQ(screen.states.back().executionSpeed, 8);

    // The click handlers take the switch as it stood before the click and store its opposite:
    // false here gives true, and logEnabled at true further down gives false.
    screen.choices.logOverwrite = false;
    controller.clickOverwriteEnable();
    EXPECT_TRUE(bench.configuration().logOverwrite);

    // Switching logging on takes the screen's log setup choice.
    screen.choices.logEnabled = false;
    screen.choices.logSetup = "b";
    controller.clickLogEnable();
    EXPECT_TRUE(bench.configuration().logEnabled);
    EXPECT_EQ(bench.configuration().logSetupName, "b");
    EXPECT_TRUE(screen.states.back().logEnabled);
    screen.choices.logEnabled = true;
    controller.clickLogEnable();
    EXPECT_FALSE(bench.configuration().logEnabled);

    // A name that matches no saved setup is stored as empty rather than kept, which replaces the
    // "b" chosen above.
    screen.choices.logSetup = "nonsense";
    controller.updateLogSetup();
    EXPECT_EQ(bench.configuration().logSetupName, "");
}

TEST_F(DeviceConfigurationScreenControllerTest, LoggingCannotBeSwitchedOnWithoutLogSetups) {
    screen.choices.logEnabled = false;
    controller.clickLogEnable();
    EXPECT_FALSE(bench.configuration().logEnabled);
    EXPECT_FALSE(screen.states.back().logEnabled);
}

TEST_F(DeviceConfigurationScreenControllerTest, AProjectWithoutABuildIsNotLoaded) {
    // Its build looked at as the screen asks, so that what is refused is what the look found.
    bench.projects.runLooksInline();
    // The project stays open and only its build output is gone.
    std::filesystem::remove(bench.folder / "build" / "Ostrel.bin");
    screen.choices.project = DeviceBench::kProject;
    // Marks the stored value, so that a refused load can be seen to leave it alone. A project that
    // is not open behaves differently: its name clears the stored one.
    bench.configuration().projectName = "previous";
    controller.clickLoadProject();
    EXPECT_EQ(bench.configuration().projectName, "previous");
    EXPECT_TRUE(screen.states.back().projects.empty());
    EXPECT_EQ(bench.controller().getDeviceState().state, 0);

    screen.choices.project = "not open";
    controller.clickLoadProject();
    EXPECT_EQ(bench.configuration().projectName, "");
}

TEST_F(DeviceConfigurationScreenControllerTest, LoadingABuiltProjectBootsTheUnitAndReloadsTheMonitor) {
    bench.saveMonitor("A", {});
    // Gives the monitor controller a loaded monitor, without which the empty name after the
    // project load would prove nothing.
    monitorController.updateState();
    EXPECT_EQ(monitorController.getLoadedMonitor(), "A");
    // Chosen once the screen offers it: its build is looked at beside the window.
    ASSERT_TRUE(ostrel_test::waitFor([&] { return bench.service.getBuiltProjects().size() == 1; }));
    screen.choices.project = DeviceBench::kProject;
    controller.clickLoadProject();
    EXPECT_EQ(bench.configuration().projectName, DeviceBench::kProject);
    EXPECT_EQ(monitorController.getLoadedMonitor(), "");
    // The boot is still under way when the click returns, so state 2, loaded, has to be waited
    // for.
    EXPECT_TRUE(ostrel_test::waitFor([&] { return bench.controller().getDeviceState().state == 2; }));
}

TEST_F(DeviceConfigurationScreenControllerTest, AScreenDestroyedFirstIsNoLongerCalled) {
    auto shortLived = std::make_unique<FakeConfigurationScreen>();
    controller.setScreen(shortLived.get());
    controller.forceUpdate();
    EXPECT_EQ(shortLived->states.size(), 1u);
    // The controller was given a raw pointer to this screen. The two calls that follow have no
    // expectations: the test passes if neither reaches the destroyed object.
    shortLived.reset();
    controller.forceUpdate();
    controller.clickLogEnable();
}

TEST_F(DeviceConfigurationScreenControllerTest, TheScreensLogSizeLimitIsKeptForTheNextRecording) {
    EXPECT_EQ(bench.configuration().logSizeLimitGB, 1u);
    screen.choices.logSizeLimit = 3;
    // The limit has no click handler in this test: onUpdate reads it from the screen, stores it
    // and shows the stored value in the same pass.
    controller.onUpdate(HILDeviceStateDTO{});
    EXPECT_EQ(bench.configuration().logSizeLimitGB, 3u);
    EXPECT_EQ(screen.states.back().logSizeLimit, 3);
    // An entry that does not read as a positive number keeps the last limit, and the screen is shown it again.
    screen.choices.logSizeLimit = 0;
    controller.onUpdate(HILDeviceStateDTO{});
    EXPECT_EQ(bench.configuration().logSizeLimitGB, 3u);
    EXPECT_EQ(screen.states.back().logSizeLimit, 3);
    // An absurd entry is held at the largest limit, and the screen shows the limit in force.
    screen.choices.logSizeLimit = std::numeric_limits<std::int64_t>::max();
    controller.onUpdate(HILDeviceStateDTO{});
    EXPECT_EQ(bench.configuration().logSizeLimitGB, DeviceConfiguration::kMaxLogSizeLimitGB);
    EXPECT_EQ(screen.states.back().logSizeLimit, static_cast<std::int64_t>(DeviceConfiguration::kMaxLogSizeLimitGB));
}
