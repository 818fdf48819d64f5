/*
 * Runs the control bar's controller against a simulated unit and a bar that records the states it
 * is given, and checks what the bar shows and which register writes play and stop cause. Refreshes
 * run when a test advances core.assets, while the unit changes state on its own, so a test waits
 * for the unit first and refreshes afterwards. Unit and bar number their states differently: 4 on
 * a running unit becomes 0 on the bar. Further tests check the start-or-resume choice and the
 * state mapping alone, and the destruction of bar and controller in either order.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "device/UnitStack.h"
#include "support/AppCoreHarness.h"
#include "support/RecordingControlBar.h"

namespace {

using ostrel_test::UnitStack;
using ostrel_test::waitFor;

// The values written to one register since a mark, each value once per run of equal writes (every write reaches
// the unit three times).
std::vector<std::uint32_t> valuesWritten(UnitStack& stack, std::size_t mark, std::uint32_t address) {
    const auto all = stack.unit->writesReceived();
    std::vector<std::uint32_t> values;
    // Filters by address before comparing, so writes to other registers in between do not split a
    // run: 3, 3, 3, 0, 0, 0 gives {3, 0}. Two separate commands that write the same value in a row
    // therefore show as one. A mark past the end of the log is clamped and gives an empty list.
    for (std::size_t i = std::min(mark, all.size()); i < all.size(); ++i) {
        if (all[i].address == address && (values.empty() || values.back() != all[i].value)) {
            values.push_back(all[i].value);
        }
    }
    return values;
}

// One simulated unit, the application core and a recording bar. The unit pointer is null until
// registerUnit() has run, and sync(), bootUnit() and settle() go through it, so a test that uses
// them must register the unit first.
class ControlBarControllerTest : public testing::Test {
protected:
    void SetUp() override {
        bar.setController(&core.controlBar);
        // As the composition root does once it is built.
        core.controlBar.periodicTask();
    }

    // Registers the stack's unit in the workspace; the workspace owns its controller from here on.
    HILDeviceController& registerUnit(const std::string& name = "bench", const std::string& project = "demo") {
        // Taken before the move below empties stack.controller; a second call in the same test
        // would find null here.
        unit = stack.controller.get();
        auto device = std::make_unique<Device>(UnitStack::kSerial, name, std::move(stack.controller), nullptr);
        device->configuration.projectName = project;
        core.units.devices[UnitStack::kSerial] = std::move(device);
        return *unit;
    }

    // Returns only after the function has run: settle() depends on this when its request fills a
    // local variable by reference.
    void sync(const std::function<void()>& function) { unit->runSyncRequest(function, "test"); }

    // The signal tables go in before the image is booted. The boot goes on after the request
    // returns, hence the wait for state 2, ready.
    bool bootUnit() {
        sync([this] { unit->changeSignalTables(ostrel_test::fillTranslator); });
        sync([this] { unit->bootImage(stack.imagePath); });
        return waitFor([this] { return unit->getDeviceState().state == 2; });
    }

    // Waits until the unit's write thread has run everything queued so far and sent it.
    bool settle() {
        return waitFor([this] {
            bool empty = false;
            sync([&] { empty = unit->getStreamController().queuedBytes() == 0; });
            return empty;
        });
    }

    // Moves the timer by one refresh period and gives the newest state the bar received. It shows
    // the unit as it is at that moment, so wait for the wanted unit state before calling it.
    ControlBar::BarState refresh() {
        core.assets.advance(ControlBarController::kRefreshMilliseconds);
        return bar.last();
    }

    // Declared first: the unit's bus outlives the workspace that owns its controller.
    UnitStack stack;
    ostrel_test::AppCoreHarness core;
    // Declared after the core, so it is destroyed first, while the controller it is attached to
    // still exists.
    ostrel_test::RecordingControlBar bar;
    // Not owned. It dangles as soon as the device is taken out of core.units.devices.
    HILDeviceController* unit = nullptr;
};

} // namespace

TEST_F(ControlBarControllerTest, WithoutAUnitTheBarShowsNoUnitEvery300MsAndTheButtonDoesNothing) {
    // One state when the bar took the controller, one from the first refresh.
    ASSERT_EQ(bar.states.size(), 2u);
    // Checks the period from both sides: nothing new at 299 ms, a third state at 300 ms, and two
    // more after another 600 ms, which makes five.
    core.assets.advance(299);
    EXPECT_EQ(bar.states.size(), 2u);
    core.assets.advance(1);
    EXPECT_EQ(bar.states.size(), 3u);
    core.assets.advance(600);
    EXPECT_EQ(bar.states.size(), 5u);
    for (const auto& state : bar.states) {
        EXPECT_EQ(state.state, 5);
        EXPECT_EQ(state.elapsedSeconds, 0.0);
        EXPECT_TRUE(state.deviceName.empty());
        EXPECT_TRUE(state.projectName.empty());
    }

    // Tries both ways of having no unit, none chosen and a chosen serial that is not registered.
    // Neither may reach the run configurator or hand over a log.
    core.controlBar.clickPlayCallback();
    core.controlBar.clickStopCallback();
    core.controlBar.setCurrentDevice("SIM00042"); // not registered
    core.controlBar.clickPlayCallback();
    core.controlBar.clickStopCallback();
    EXPECT_EQ(refresh().state, 5);
    EXPECT_TRUE(core.runConfigurator.calls.empty());
    EXPECT_TRUE(core.background.logs.empty());
}

TEST_F(ControlBarControllerTest, BarStateFollowsTheUnitThroughIdleBootingReadyAndRunning) {
    registerUnit("bench", "demo");
    core.controlBar.setCurrentDevice(UnitStack::kSerial);
    EXPECT_EQ(refresh().state, 4); // connected, nothing loaded
    EXPECT_EQ(bar.last().deviceName, "bench");
    EXPECT_EQ(bar.last().projectName, "demo");

    // There is deliberately no wait between the boot request and the refresh: the bar has to catch
    // the unit while it is still booting.
    sync([this] { unit->changeSignalTables(ostrel_test::fillTranslator); });
    sync([this] { unit->bootImage(stack.imagePath); });
    const ControlBar::BarState booting = refresh();
    EXPECT_EQ(booting.state, 3);
    EXPECT_GE(booting.progress, 0.0);
    EXPECT_LE(booting.progress, 1.0);

    ASSERT_TRUE(waitFor([this] { return unit->getDeviceState().state == 2; }));
    const ControlBar::BarState ready = refresh();
    EXPECT_EQ(ready.state, 2);
    EXPECT_EQ(ready.progress, 0.0); // only a booting unit shows its progress
    EXPECT_EQ(ready.elapsedSeconds, 0.0);

    sync([this] { unit->startRun(); });
    // Waits for elapsed time rather than for state 4, because a unit that has only just started
    // could still report 0.0 and fail the check on elapsedSeconds.
    ASSERT_TRUE(waitFor([this] { return unit->getDeviceState().elapsedTime > 0.0; }));
    const ControlBar::BarState running = refresh();
    EXPECT_EQ(running.state, 0);
    EXPECT_GT(running.elapsedSeconds, 0.0);

    // Unplugged: the bar shows no unit, but the current unit stays chosen.
    core.units.devices.clear();
    // Clearing the map destroyed the unit's controller, so from here on only the bar and the
    // chosen serial may be looked at, not the unit pointer.
    EXPECT_EQ(refresh().state, 5);
    EXPECT_EQ(core.controlBar.getCurrentDevice(), UnitStack::kSerial);
}

TEST_F(ControlBarControllerTest, PlayOnAReadyUnitPreparesItThenStartsIt) {
    registerUnit();
    ASSERT_TRUE(bootUnit());
    ASSERT_TRUE(settle());
    // Taken once the boot's writes have been sent, so that only what play causes is counted after
    // the mark.
    const std::size_t mark = stack.unit->writesReceived().size();
    core.controlBar.setCurrentDevice(UnitStack::kSerial);

    core.controlBar.clickPlayCallback();
    const std::string serial = UnitStack::kSerial;
    // Checked right after the click with no wait, so the three preparations must be made, in this
    // order, before clickPlayCallback() returns.
    EXPECT_EQ(core.runConfigurator.calls,
              (std::vector<std::string>{"log " + serial, "monitor " + serial, "index " + serial}));
    ASSERT_TRUE(waitFor([this] { return unit->getDeviceState().state == 4; }));
    ASSERT_TRUE(settle());
    // The execution index was written first, while the unit was still ready.
    EXPECT_EQ(core.runConfigurator.executionIndexWrites->load(), 1);
    EXPECT_EQ(core.runConfigurator.stateAtIndexWrite->load(), 2);

    // State 4 is the controller's view; this waits until the simulated unit itself runs and
    // streams, so its record of writes is ready to be read.
    ASSERT_TRUE(waitFor([&] { return stack.unit->running() && stack.unit->streaming(); }));
    EXPECT_EQ(valuesWritten(stack, mark, ostrel_test::kGlobalControl), std::vector<std::uint32_t>{1});
    const auto readBack = valuesWritten(stack, mark, ostrel_test::kReadBackConfig);
    ASSERT_EQ(readBack.size(), 1u);
    EXPECT_NE(readBack[0] & 0x1000000u, 0u) << "a start word";
    EXPECT_EQ(refresh().state, 0);

    // Play on a running unit: no preparation, and its request changes nothing.
    const std::size_t runningMark = stack.unit->writesReceived().size();
    core.controlBar.clickPlayCallback();
    // Without this wait, the empty list expected below could merely mean that the writes had not
    // been sent yet.
    ASSERT_TRUE(settle());
    EXPECT_EQ(core.runConfigurator.calls.size(), 3u);
    EXPECT_EQ(unit->getDeviceState().state, 4);
    EXPECT_TRUE(valuesWritten(stack, runningMark, ostrel_test::kGlobalControl).empty());
}

TEST_F(ControlBarControllerTest, StopEndsTheRunAndHandsOverTheLogOnlyWhenLoggingIsOn) {
    registerUnit();
    ASSERT_TRUE(bootUnit());
    core.controlBar.setCurrentDevice(UnitStack::kSerial);
    core.controlBar.clickPlayCallback();
    ASSERT_TRUE(waitFor([this] { return unit->getDeviceState().state == 4; }));
    ASSERT_TRUE(settle());
    // Taken after the start has been sent, so the value 1 written by play does not appear among
    // the values of the stop.
    const std::size_t mark = stack.unit->writesReceived().size();

    // The names handed over with the log must be the ones set here, which the stop gets through
    // the configurator's check.
    core.runConfigurator.checked.logEnabled = true;
    core.runConfigurator.checked.projectName = "demo";
    core.runConfigurator.checked.logName = "run7";
    core.controlBar.clickStopCallback();
    ASSERT_EQ(core.background.logs.size(), 1u);
    EXPECT_EQ(core.background.logs[0].device, UnitStack::kSerial);
    EXPECT_EQ(core.background.logs[0].project, "demo");
    EXPECT_EQ(core.background.logs[0].log, "run7");

    ASSERT_TRUE(waitFor([this] { return unit->getDeviceState().state == 2; }));
    ASSERT_TRUE(settle());
    ASSERT_TRUE(waitFor([&] { return !stack.unit->running() && !stack.unit->streaming(); }));
    // The order matters as well as the values: 3 has to reach the register before 0.
    EXPECT_EQ(valuesWritten(stack, mark, ostrel_test::kGlobalControl), (std::vector<std::uint32_t>{3, 0}));
    const auto readBack = valuesWritten(stack, mark, ostrel_test::kReadBackConfig);
    ASSERT_EQ(readBack.size(), 1u);
    // Compares with the whole mask, since a plain non-zero test would also accept a word with only
    // some of these eight bits set.
    EXPECT_EQ(readBack[0] & 0xFF00u, 0xFF00u) << "a stop word";
    const ControlBar::BarState stopped = refresh();
    EXPECT_EQ(stopped.state, 2);
    EXPECT_EQ(stopped.elapsedSeconds, 0.0);

    // Logging off (or cleared by the check): nothing is handed over.
    core.runConfigurator.checked.logEnabled = false;
    core.controlBar.clickStopCallback();
    EXPECT_EQ(core.background.logs.size(), 1u);
    // Both stops asked for the check, so the second one handed over no log because logging was
    // off, not because the check was skipped.
    EXPECT_EQ(std::count(core.runConfigurator.calls.begin(), core.runConfigurator.calls.end(),
                         std::string("check ") + UnitStack::kSerial),
              2);
}

TEST_F(ControlBarControllerTest, ARefusedImageAndABrokenLinkReachTheBar) {
    registerUnit("bench", "demo");
    core.controlBar.setCurrentDevice(UnitStack::kSerial);
    ASSERT_TRUE(bootUnit());
    ControlBar::BarState ready = refresh();
    EXPECT_FALSE(ready.lost);
    EXPECT_TRUE(ready.bootError.empty());

    // A refusal sets the boot error and leaves the state alone, so the bar shows the message
    // beside a unit that is still ready.
    sync([this] { unit->refuseImage("The image was built for another kind of unit."); });
    const ControlBar::BarState refused = refresh();
    EXPECT_EQ(refused.state, 2) << "the unit keeps what it runs";
    EXPECT_EQ(refused.bootError, "The image was built for another kind of unit.");

    sync([this] { unit->startRun(); });
    stack.bus.unplug(UnitStack::kSerial);
    // The loss is noticed some time after the unplugging, so an immediate refresh could still show
    // a healthy link.
    ASSERT_TRUE(waitFor([this] { return unit->isLost(); }));
    const ControlBar::BarState lost = refresh();
    EXPECT_TRUE(lost.lost);
    // A lost unit stays registered and keeps its name on the bar, unlike a unit removed from the
    // map, which shows as state 5.
    EXPECT_EQ(lost.deviceName, "bench");
}

// A unit that stops reading back what it is written while it runs: the bar shows why, and the user is told once a
// run, in a message naming the unit.
TEST(ControlBarWriteFault, AnUnconfirmedWriteReachesTheBarAndAMessageOnceARun) {
    // Declared before the stack that is given its reader, so it is destroyed after it. The test
    // moves this clock by hand, so the seconds a fault needs do not have to pass in real time.
    ostrel_test::HandRunClock run;
    UnitStack stack(ostrel_test::testImage().encode(), ostrel::platform::SimulatedImageUnit::Clock::Stepped,
                    run.reader());
    ostrel_test::AppCoreHarness core;
    ostrel_test::RecordingControlBar bar;
    bar.setController(&core.controlBar);
    core.controlBar.setMessageBuilder(&core.accessories);
    HILDeviceController* unit = stack.controller.get();
    auto device = std::make_unique<Device>(UnitStack::kSerial, "bench", std::move(stack.controller), nullptr);
    device->configuration.projectName = "demo";
    core.units.devices[UnitStack::kSerial] = std::move(device);
    core.controlBar.setCurrentDevice(UnitStack::kSerial);
    core.controlBar.periodicTask();
    unit->runSyncRequest([unit] { unit->changeSignalTables(ostrel_test::fillTranslator); }, "test");
    unit->runSyncRequest([&] { unit->bootImage(stack.imagePath); }, "test");
    ASSERT_TRUE(waitFor([unit] { return unit->getDeviceState().state == 2; }));
    auto refresh = [&] {
        core.assets.advance(ControlBarController::kRefreshMilliseconds);
        return bar.last();
    };

    // The user runs the unit, which stops answering.
    refresh();
    core.controlBar.clickPlayCallback();
    ASSERT_TRUE(waitFor([unit] { return unit->getDeviceState().state == 4; }));
    // With reads held back, a written value cannot be confirmed, and that is what raises the write
    // fault once three seconds have passed on the run clock.
    stack.bridge->holdReads(true);
    unit->runSyncRequest([unit] { unit->writeRawSignal("Gain", 5 * 65535); }, "test");
    run.advance(std::chrono::seconds(3));
    ASSERT_TRUE(waitFor([unit] { return !unit->getWriteFault().empty(); }));
    const ControlBar::BarState shown = refresh();
    EXPECT_EQ(shown.state, 0) << "still running";
    EXPECT_EQ(shown.writeFault, unit->getWriteFault());
    EXPECT_NE(shown.writeFault.find("The unit did not confirm"), std::string::npos) << shown.writeFault;
    auto told = core.accessories.messagesOf(MessageKind::Error);
    ASSERT_EQ(told.size(), 1u);
    EXPECT_EQ(told[0].title, ControlBarController::kWriteFaultTitle);
    EXPECT_EQ(told[0].text, "Unit bench: " + shown.writeFault);

    // More of the same in this run: the bar follows, no second message.
    unit->runSyncRequest([unit] { unit->writeRawSignal("Gain", 6 * 65535); }, "test");
    run.advance(std::chrono::seconds(3));
    // Waits on the counter because the fault text is already set from the first write and would
    // end the wait at once. A count of 2 proves that the second write failed too, so the unchanged
    // message count below means something.
    ASSERT_TRUE(waitFor([unit] { return unit->getUnconfirmedWrites() >= 2; }));
    refresh();
    EXPECT_EQ(core.accessories.messagesOf(MessageKind::Error).size(), 1u);

    // A new run starts without the fault; when it comes again, the user hears of it again.
    stack.bridge->holdReads(false);
    core.controlBar.clickStopCallback();
    ASSERT_TRUE(waitFor([unit] { return unit->getDeviceState().state == 2; }));
    core.controlBar.clickPlayCallback();
    ASSERT_TRUE(waitFor([unit] { return unit->getDeviceState().state == 4; }));
    // Refreshing here, between the two faults, also shows that the new run has dropped the old
    // text; the later wait for a non-empty fault can therefore only be met by a new one.
    EXPECT_TRUE(refresh().writeFault.empty());
    stack.bridge->holdReads(true);
    unit->runSyncRequest([unit] { unit->writeRawSignal("Gain", 7 * 65535); }, "test");
    run.advance(std::chrono::seconds(3));
    ASSERT_TRUE(waitFor([unit] { return !unit->getWriteFault().empty(); }));
    refresh();
    EXPECT_EQ(core.accessories.messagesOf(MessageKind::Error).size(), 2u);
    stack.bridge->holdReads(false);
    core.units.devices.clear();
}

namespace {

// A unit in any state the start-or-resume request can meet.
struct ScriptedUnit {
    // ScriptedUnit shares no base class with the real controller, so startOrResume() has to accept
    // a unit by its members alone; of the device state, only this field is provided.
    struct State {
        std::int32_t state;
    };
    bool isBooted() const { return booted; }
    State getDeviceState() const { return {state}; }
    void startRun() { calls.push_back("start"); }
    void resumeRun() { calls.push_back("resume"); }

    bool booted = false;
    std::int32_t state = 0;
    // Keeps order and repeats, so a unit that was started twice, or started and then resumed,
    // would fail the comparison.
    std::vector<std::string> calls;
};

} // namespace

TEST(ControlBarStartOrResume, StartsAReadyUnitResumesAPausedOneAndLeavesTheRestAlone) {
    struct Case {
        bool booted;
        std::int32_t state;
        std::vector<std::string> expected;
    };
    // State 3 appears twice to show that the state alone does not decide: booted it is resumed,
    // not booted it is left alone. A booted unit in state 4 is already running and gets no call.
    const std::vector<Case> cases{
        {true, 2, {"start"}}, {true, 3, {"resume"}}, {true, 4, {}}, {false, 0, {}}, {false, 1, {}}, {false, 3, {}},
    };
    for (const Case& c : cases) {
        ScriptedUnit unit;
        unit.booted = c.booted;
        unit.state = c.state;
        ControlBarController::startOrResume(unit);
        EXPECT_EQ(unit.calls, c.expected) << "booted " << c.booted << ", state " << c.state;
    }
}

TEST(ControlBarStateMap, EveryUnitStateHasItsBarStateAndAnythingElseShowsNoUnit) {
    // From 0 to 4 the bar state is 4 minus the unit state, so 3 gives 1. That rule must not be
    // applied outside the range: 5 would give -1 and 99 would give -95, where 5 is expected.
    const std::vector<std::pair<std::int32_t, std::int32_t>> cases{
        {4, 0}, {3, 1}, {2, 2}, {1, 3}, {0, 4}, {5, 5}, {-1, 5}, {99, 5},
    };
    for (const auto& [unitState, barState] : cases) {
        EXPECT_EQ(ControlBarController::barStateOf(unitState), barState) << "unit state " << unitState;
    }
}

TEST(ControlBarControllerLifetime, APendingRefreshDoesNothingOnceTheControllerIsGone) {
    ostrel_test::AppCoreHarness core;
    ostrel_test::RecordingControlBar bar;
    auto controller =
        std::make_unique<ControlBarController>(core.assets, core.runConfigurator, core.deviceService, core.background);
    // Uses a controller of its own, because the test has to destroy it. The core's controller is
    // not started here, so its refreshes cannot disturb the count of pending timers.
    bar.setController(controller.get());
    controller->periodicTask();
    EXPECT_EQ(bar.states.size(), 2u);
    controller.reset();
    // The bar holds no controller for its button to call.
    EXPECT_EQ(bar.getController(), nullptr);
    // The refresh queued before the destruction still comes due, so it must notice that its
    // controller has gone. The 1000 ms span more than three periods, yet only one call runs: it
    // does not queue another.
    EXPECT_EQ(core.assets.advance(1000), 1u);
    EXPECT_EQ(bar.states.size(), 2u);
    EXPECT_EQ(core.assets.pending(), 0u);
}

TEST(ControlBarControllerLifetime, TheControllerGoesOnRefreshingWithoutTheBarOnceTheBarIsGone) {
    ostrel_test::AppCoreHarness core;
    ControlBarController& controller = core.controlBar;
    auto bar = std::make_unique<ostrel_test::RecordingControlBar>();
    bar->setController(&controller);
    controller.periodicTask();
    ASSERT_EQ(bar->states.size(), 2u);

    bar.reset();
    // The bar's destruction has to clear the controller's pointer to it, or the next refresh would
    // call into a destroyed object.
    EXPECT_EQ(controller.getControlBar(), nullptr);
    // Refreshes of a unit that is there and of none: neither reaches the destroyed bar.
    auto unit = std::make_unique<Device>();
    // Registered but without a device controller, which is a different case from a serial missing
    // in the map; the refresh has to cope with the null controller.
    unit->serialNumber = "SIM00007";
    unit->name = "bench";
    core.units.devices["SIM00007"] = std::move(unit);
    controller.setCurrentDevice("SIM00007");
    EXPECT_EQ(core.assets.advance(ControlBarController::kRefreshMilliseconds), 1u);
    EXPECT_EQ(controller.getBarState().state, 5); // a unit without a controller shows as none
    controller.setCurrentDevice("");
    EXPECT_EQ(core.assets.advance(ControlBarController::kRefreshMilliseconds), 1u);
    EXPECT_EQ(core.assets.pending(), 1u); // still refreshing, every 300 ms

    // A new bar is driven from the next refresh on.
    ostrel_test::RecordingControlBar next;
    next.setController(&controller);
    EXPECT_EQ(core.assets.advance(ControlBarController::kRefreshMilliseconds), 1u);
    // One state came when the bar took the controller and one from the refresh, the same two as
    // for the first bar.
    EXPECT_EQ(next.states.size(), 2u);
}
