/*
 * Checks that a recorded log is held back until its unit has stopped, and is then registered with
 * the open project, added to the explorer and stripped of any cached tab. A test puts a unit under
 * its key in core.units, queues a log with loadLogWhenDeviceStopped and advances core.assets, the
 * simulated timer that drives the polling. The outcome is read from the project, the explorer's
 * recorded calls and the tab cache. In the last fixture the project disks are looked at on
 * separate threads, so a registration may arrive some timer turns after the poll that began it.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/BesideWindow.h"
#include "app/loading/BackgroundResourceService.h"
#include "device/Device.h"
#include "device/HILDeviceDataApplication.h"
#include "device/UnitStack.h"
#include "support/AppCoreHarness.h"
#include "support/HeldLooks.h"

namespace {

using Segments = std::vector<std::string>;
using ostrel_test::UnitStack;
using ostrel_test::waitFor;

// The length has to be given: built from the literal alone, the string would end at the first zero
// byte and hold one byte instead of ten.
const std::string LOG_BYTES("\x01\0\0\0\0\0\0\0t\0", 10);

Segments logPath(const std::string& name) {
    return {"projects", "demo", "log", name};
}

class BackgroundResourceServiceTest : public testing::Test {
protected:
    // The project is opened before any poll can run, since a log is registered only into an open
    // project. The service receives its resource controller by this setter, not through its
    // constructor.
    void SetUp() override {
        core.writeProject("demo", {});
        ASSERT_TRUE(core.openProject("demo"));
        service.setResourceLoadController(&core.resources);
    }

    void writeLog(const std::string& name) {
        ostrel_test::writeFile(core.dir / "demo" / "log" / (name + ".oslog"), LOG_BYTES);
    }

    // Registers the stack's unit under the key; booted units report ready.
    HILDeviceController& addUnit(UnitStack& stack, const std::string& key, bool boot) {
        // A unit that is not booted never counts as stopped and ready, so a log queued for it
        // stays pending.
        if (boot) {
            EXPECT_TRUE(stack.bootAndLoad());
        }
        // The reference is taken before the move below empties stack.controller. It stays valid
        // while the Device under this key lives, so clearing or replacing that entry ends its use.
        HILDeviceController& unit = *stack.controller;
        core.units.devices[key] = std::make_unique<Device>(key, key, std::move(stack.controller), nullptr);
        return unit;
    }

    // Advances by exactly one interval, so one call runs one poll.
    void poll() { core.assets.advance(BackgroundResourceService::kPollMilliseconds); }

    // Declared before the workspace's owner, so that the units' buses outlive their controllers.
    UnitStack first;
    UnitStack second;
    ostrel_test::AppCoreHarness core;
    // Has to come after core: members are built in declaration order and destroyed in reverse, so
    // the service is built from a finished harness and goes before it.
    BackgroundResourceService service{core.assets, core.deviceService};
};

} // namespace

TEST_F(BackgroundResourceServiceTest, PollsEvery500MsAlsoWithoutUnits) {
    // The constructor alone schedules the first poll; no log has been queued here.
    EXPECT_EQ(core.assets.pending(), 1u);
    EXPECT_EQ(core.assets.nextDue(), 500);
    poll();
    poll();
    EXPECT_EQ(core.assets.pending(), 1u);
    // Polls ran at 500 and 1000, and each scheduled one successor, so the next is due at 1500 and
    // the pending count stays at 1.
    EXPECT_EQ(core.assets.nextDue(), 1500);
    EXPECT_TRUE(core.explorer.calls.empty());
}

TEST_F(BackgroundResourceServiceTest, ALogIsRegisteredAtTheFirstPollThatFindsItsUnitStopped) {
    HILDeviceController& unit = addUnit(first, "SIM00001", true);
    unit.runSyncRequest([&] { unit.startRun(); }, "test");
    writeLog("run7");
    // A tab cached before the log is registered stands for an outdated view; registration has to
    // drop it.
    core.tabCache.put(logPath("run7"), std::make_shared<ostrel_test::RecordingTab>());

    service.loadLogWhenDeviceStopped("SIM00001", "demo", "run7");
    poll();
    poll();
    // Still running: the log waits.
    EXPECT_EQ(service.pendingCount(), 1u);
    EXPECT_FALSE(core.projectService.resourceExists(logPath("run7")));
    EXPECT_TRUE(core.tabCache.contains(logPath("run7")));

    // Stopping the unit registers nothing by itself. The next poll notices the new state.
    unit.runSyncRequest([&] { unit.stopRun(); }, "test");
    poll();
    EXPECT_TRUE(core.projectService.resourceExists(logPath("run7")));
    const auto added = core.explorer.callsOf("addResource");
    ASSERT_EQ(added.size(), 1u);
    EXPECT_EQ(added[0].path, logPath("run7"));
    EXPECT_FALSE(core.tabCache.contains(logPath("run7")));
    EXPECT_EQ(service.pendingCount(), 0u);

    // Run once only.
    poll();
    // The count covers the whole test, so 1 means that the extra poll added nothing.
    EXPECT_EQ(core.explorer.count("addResource"), 1u);
}

TEST_F(BackgroundResourceServiceTest, TheRecordsStillBufferedForTheLogAreWrittenBeforeItIsRegistered) {
    ASSERT_TRUE(first.bootAndLoad());
    HILDeviceController& unit = *first.controller;
    auto application = std::make_unique<HILDeviceDataApplication>(unit);
    HILDeviceDataApplication& recorder = *application;
    // The Device takes over both the controller and the application, which is why unit and
    // recorder were bound as references beforehand.
    core.units.devices["SIM00001"] =
        std::make_unique<Device>("SIM00001", "SIM00001", std::move(first.controller), std::move(application));
    unit.runSyncRequest([&] { unit.startRun(); }, "test");

    const std::filesystem::path file = core.dir / "demo" / "log" / "short.oslog";
    std::filesystem::create_directories(file.parent_path());
    ASSERT_TRUE(recorder.configureLogBuffer({"AOut1"}, file.string()));
    recorder.startLogging();
    // The inner list has one value for the one configured signal; the second number is the
    // record's time. Nothing here flushes the two records, so they reach the file only through the
    // handling of the stop.
    recorder.multiSignalRead({{0.25}, 1.5});
    recorder.multiSignalRead({{-0.5}, 1.75});
    service.loadLogWhenDeviceStopped("SIM00001", "demo", "short");

    unit.runSyncRequest([&] { unit.stopRun(); }, "test");
    poll();
    ASSERT_TRUE(core.projectService.resourceExists(logPath("short")));
    // The header (a count and one name), then both records of a time and a value.
    EXPECT_EQ(std::filesystem::file_size(file), 8u + 6u + 2u * 16u);
    EXPECT_FALSE(recorder.isLogging());
}

TEST_F(BackgroundResourceServiceTest, ASecondLogOfTheSameUnitReplacesTheFirst) {
    addUnit(first, "SIM00001", false); // idle: never ready
    writeLog("a");
    writeLog("b");
    service.loadLogWhenDeviceStopped("SIM00001", "demo", "a");
    // Pending logs are kept by unit key, so "b" overwrites "a" and the count below is 1, not 2.
    service.loadLogWhenDeviceStopped("SIM00001", "demo", "b");
    poll();
    EXPECT_EQ(service.pendingCount(), 1u);
    EXPECT_TRUE(core.explorer.calls.empty());

    // The same key now names a ready unit.
    core.units.devices.clear();
    // The second stack is needed because the first one's controller was moved into the Device just
    // destroyed. The queued log refers to its unit by key, so it finds the new one.
    addUnit(second, "SIM00001", true);
    poll();
    EXPECT_FALSE(core.projectService.resourceExists(logPath("a")));
    EXPECT_TRUE(core.projectService.resourceExists(logPath("b")));
    EXPECT_EQ(core.explorer.count("addResource"), 1u);
}

TEST_F(BackgroundResourceServiceTest, KnownMissingAndOrphanLogsStillDropTheirTabs) {
    addUnit(first, "SIM00001", true);
    addUnit(second, "SIM00002", true);

    // Known already: not registered or shown again.
    writeLog("known");
    // Opening the resource directly makes it known to the project without a call to the explorer,
    // so the empty call list below also proves that the poll added nothing.
    ASSERT_TRUE(core.projectService.openResource(logPath("known")));
    core.tabCache.put(logPath("known"), std::make_shared<ostrel_test::RecordingTab>());
    service.loadLogWhenDeviceStopped("SIM00001", "demo", "known");
    // No file was written, and the project is not open: nothing registered.
    core.tabCache.put(logPath("none"), std::make_shared<ostrel_test::RecordingTab>());
    service.loadLogWhenDeviceStopped("SIM00002", "demo", "none");
    poll();

    EXPECT_TRUE(core.explorer.calls.empty());
    EXPECT_FALSE(core.projectService.resourceExists(logPath("none")));
    // Both tabs are gone although neither log was registered: the tab is dropped whatever becomes
    // of the file.
    EXPECT_TRUE(core.tabCache.entries.empty());
    EXPECT_EQ(service.pendingCount(), 0u);

    // SIM00001 is stopped, so the poll does take up this log, and has to cope with a project that
    // was never opened.
    service.loadLogWhenDeviceStopped("SIM00001", "gone", "x");
    poll();
    EXPECT_FALSE(core.projectService.resourceExists({"projects", "gone", "log", "x"}));
    EXPECT_TRUE(core.explorer.calls.empty());
}

TEST_F(BackgroundResourceServiceTest, TwoUnitsStoppingTogetherAreBothHandledInOnePoll) {
    addUnit(first, "SIM00001", true);
    addUnit(second, "SIM00002", true);
    writeLog("one");
    writeLog("two");
    service.loadLogWhenDeviceStopped("SIM00001", "demo", "one");
    service.loadLogWhenDeviceStopped("SIM00002", "demo", "two");
    // A log of a unit that is not connected waits.
    service.loadLogWhenDeviceStopped("SIM00003", "demo", "three");
    poll();
    EXPECT_TRUE(core.projectService.resourceExists(logPath("one")));
    EXPECT_TRUE(core.projectService.resourceExists(logPath("two")));
    EXPECT_EQ(core.explorer.count("addResource"), 2u);
    // The one left is the log of SIM00003, which has no entry in core.units.
    EXPECT_EQ(service.pendingCount(), 1u);
}

TEST(BackgroundResourceServiceLifetime, APendingPollDoesNothingOnceTheServiceIsGone) {
    ostrel_test::AppCoreHarness core;
    auto service = std::make_unique<BackgroundResourceService>(core.assets, core.deviceService);
    EXPECT_EQ(core.assets.pending(), 1u);
    service.reset();
    // 2000 ms would have room for four polls. Only the one already scheduled runs, and it
    // schedules no other, so the count is 1 and nothing stays pending.
    EXPECT_EQ(core.assets.advance(2000), 1u);
    EXPECT_EQ(core.assets.pending(), 0u);
}

TEST_F(BackgroundResourceServiceTest, StoppingALoggingUnitFromTheControlBarRegistersItsLog) {
    HILDeviceController& unit = addUnit(first, "SIM00001", true);
    ControlBarController controlBar(core.assets, core.runConfigurator, core.deviceService, service);
    controlBar.setCurrentDevice("SIM00001");
    controlBar.clickPlayCallback();
    // The click may return before the unit has changed state, so the test waits for the state
    // instead of reading it once.
    ASSERT_TRUE(waitFor([&] { return unit.getDeviceState().state == 4; }));
    writeLog("session");

    // Set after the play click and before the stop click: stopping is what picks up the log's
    // project and name from here.
    core.runConfigurator.checked.logEnabled = true;
    core.runConfigurator.checked.projectName = "demo";
    core.runConfigurator.checked.logName = "session";
    controlBar.clickStopCallback();
    ASSERT_TRUE(waitFor([&] { return unit.getDeviceState().state == 2; }));
    // The stop click only queues the log with the service; the poll that follows registers it.
    EXPECT_FALSE(core.projectService.resourceExists(logPath("session")));
    poll();
    EXPECT_TRUE(core.projectService.resourceExists(logPath("session")));
    ASSERT_EQ(core.explorer.count("addResource"), 1u);
}

namespace {

// The projects' disks looked at on their own threads, one of which the test holds as a disk that stops answering.
class RecordingOnAStalledDiskTest : public testing::Test {
protected:
    void SetUp() override {
        core.writeProject("demo", {});
        ASSERT_TRUE(core.openProject("demo"));
        service.setResourceLoadController(&core.resources);
    }

    UnitStack unit;
    // With false, looks at a project's disk run on threads of their own, which is what lets
    // HeldLooks stall one of them.
    ostrel_test::AppCoreHarness core{false};
    BackgroundResourceService service{core.assets, core.deviceService};
};

} // namespace

// A recording's log is looked for beside the window once its unit has stopped: while its project's disk does not
// answer, nothing waits for it on the window's thread and nothing is shown in the user's way; it is listed once the
// disk answers.
TEST_F(RecordingOnAStalledDiskTest, ALogIsListedOnceItsDiskAnswersAndNothingWaitsForItMeanwhile) {
    ASSERT_TRUE(unit.bootAndLoad());
    core.units.devices["SIM00001"] =
        std::make_unique<Device>("SIM00001", "SIM00001", std::move(unit.controller), nullptr);
    ostrel_test::writeFile(core.dir / "demo" / "log" / "run7.oslog", LOG_BYTES);
    // Brings the project's page to the front, so that a waiting page taking its place would be
    // noticed.
    core.navigation.navigateToPath({"projects", "demo"});
    const auto shown = core.tabLayout.current();
    {
        // Holds the looks at this project's disk until the block ends.
        ostrel_test::HeldLooks held(core.projectService, "demo");
        service.loadLogWhenDeviceStopped("SIM00001", "demo", "run7");
        core.assets.advance(BackgroundResourceService::kPollMilliseconds);
        // The entry leaves the pending list once its unit is seen stopped, even though the disk
        // has yet to answer.
        EXPECT_EQ(service.pendingCount(), 0u) << "its unit is stopped";
        core.assets.advance(BesideWindow<bool>::kPatience.count());
        EXPECT_FALSE(core.projectService.resourceExists(logPath("run7"))) << "listed without its disk's answer";
        EXPECT_EQ(core.tabLayout.current(), shown) << "a page came in the user's way";
    }
    // The answer comes from another thread but takes effect on the timer's turns, so the loop has
    // to keep advancing the timer while it waits.
    EXPECT_TRUE(waitFor([&] {
        core.assets.advance(5);
        return core.projectService.resourceExists(logPath("run7"));
    }));
    EXPECT_EQ(core.explorer.callsOf("addResource").back().path, logPath("run7"));
    EXPECT_EQ(core.tabLayout.current(), shown);
}
