#include "device/DeviceScopeScreenController.h"
#include "DeviceBench.h"
#include "FakeScreens.h"
#include "device/controller/HILDeviceController.h"
#include "device/signals/ReadListConfigurator.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <limits>

using ostrel_test::DeviceBench;
using ostrel_test::FakeScopeScreen;
using ostrel_test::waitFor;

namespace {

class DeviceScopeScreenControllerTest : public testing::Test {
protected:
    DeviceScopeScreenControllerTest() {
        controller->screen = &screen;
        bench.saveLogSetup("run", {{"Ramp", "1"}, {"Pulse", "1"}, {"Vout", "0"}});
        screen.choices.logSetup = "run";
        screen.choices.timeSpan = 1.0;
    }

    bool bootAndRun() {
        if (!bench.bootAndLoad()) {
            return false;
        }
        bench.sync([&] { bench.controller().startRun(); });
        return true;
    }

    // Moves the unit's time on and ticks until a capture reaches the screen; false when none does.
    bool runUntilHandedOver(std::chrono::nanoseconds step, int ticks = 2000) {
        for (int i = 0; i < ticks && screen.captures.empty(); ++i) {
            bench.stack.unit->advance(step);
            bench.sync([] {});
            controller->periodicUpdate();
        }
        return !screen.captures.empty();
    }

    // Holds the unit's write thread until released, so that what is queued behind stays queued.
    void holdWriteThread() {
        release = false;
        bench.controller().addRequest(
            [this] {
                while (!release.load()) {
                    std::this_thread::yield();
                }
            },
            "hold");
    }

    DeviceBench bench;
    FakeScopeScreen screen;
    std::unique_ptr<DeviceScopeScreenController> controller = std::make_unique<DeviceScopeScreenController>(
        bench.device->toDTO(), bench.devices, bench.service, bench.projects);
    std::atomic<bool> release{true};
};

} // namespace

TEST_F(DeviceScopeScreenControllerTest, StateOffersTheLogSetupsAndTheirSignalsAsTriggers) {
    screen.choices.logSetup = "";
    screen.choices.triggerSignal = "Vout";
    controller->updateState();
    const auto& state = screen.states.back();
    EXPECT_TRUE(state.enabled);
    EXPECT_EQ(state.logSetup, "run");
    EXPECT_EQ(state.triggerSignals, (std::vector<std::string>{"", "Pulse", "Ramp"}));
    EXPECT_EQ(state.triggerSignal, "");
    EXPECT_FALSE(state.running);
}

TEST_F(DeviceScopeScreenControllerTest, AProjectWithoutLogSetupsDisablesTheScreen) {
    std::filesystem::remove(bench.folder / "logsetup" / "run.yml");
    bench.projects.loadResourcesByKind(*bench.workspace.projects.at(DeviceBench::kProject), "logsetup");
    screen.choices.logSetup = "";
    controller->updateState();
    EXPECT_FALSE(screen.states.back().enabled);
    EXPECT_EQ(screen.states.back().triggerSignals, (std::vector<std::string>{""}));
}

TEST_F(DeviceScopeScreenControllerTest, ACaptureOfASpanAtARateIsHandedOverOnceAndEndsRunning) {
    ASSERT_TRUE(bootAndRun());
    // One sample every 2^4 x 100 ns = 1.6 us for 81 us: room for 50 samples, 78.4 us from the first to the last.
    screen.choices.rateIndex = 4;
    screen.choices.timeSpan = 81e-6;
    controller->startCapture();
    EXPECT_TRUE(screen.states.back().running);
    EXPECT_EQ(bench.configuration().scopeLogSetupName, "run");
    EXPECT_EQ(bench.configuration().scopeDecimation, 4u);
    ASSERT_TRUE(runUntilHandedOver(std::chrono::microseconds(10)));
    ASSERT_EQ(screen.captures.size(), 1u);

    const auto& capture = *screen.captures.front();
    EXPECT_EQ(capture.names, (std::vector<std::string>{"Pulse", "Ramp"}));
    ASSERT_TRUE(capture.buffer);
    const auto& times = capture.buffer->times;
    ASSERT_EQ(times.size(), 50u);
    EXPECT_NEAR(times[1] - times[0], 1.6e-6, 1e-9);
    EXPECT_LE(times.back() - times.front(), 81e-6);
    EXPECT_EQ(capture.buffer->values.size(), 2u);
    EXPECT_EQ(capture.buffer->values[1].size(), times.size());
    EXPECT_FALSE(screen.states.back().running);
    EXPECT_FALSE(controller->isRunning());

    // The unit is back on its status list, and the capture's buffer has left the data application. The scope stops
    // on the unit's write thread, so its flags settle a moment after the hand-over.
    EXPECT_TRUE(waitFor([&] { return bench.application().isScopeComplete(); }));
    EXPECT_TRUE(waitFor([&] { return !bench.application().isScopeRunning(); }));
    EXPECT_TRUE(waitFor([&] { return bench.application().getReadList().empty(); }));
    const auto again = bench.application().getScopeData();
    EXPECT_EQ(again->names, (std::vector<std::string>{"Pulse", "Ramp"}));
    EXPECT_FALSE(again->buffer);

    // More ticks hand nothing more over.
    runUntilHandedOver(std::chrono::microseconds(10), 5);
    EXPECT_EQ(screen.captures.size(), 1u);
}

TEST_F(DeviceScopeScreenControllerTest, ATriggeredCaptureWaitsForItsEdge) {
    ASSERT_TRUE(bootAndRun());
    // The ramp climbs from 0 to 100000 in 1 ms of unit time: it rises through 90000 at 0.9 ms.
    screen.choices.rateIndex = 4;
    screen.choices.timeSpan = 40e-6;
    screen.choices.triggerSignal = "Ramp";
    screen.choices.triggerLevel = 90000;
    screen.choices.edge = 0;
    controller->startCapture();
    EXPECT_EQ(screen.states.back().triggerSignal, "Ramp");
    EXPECT_FALSE(runUntilHandedOver(std::chrono::microseconds(10), 60));
    EXPECT_TRUE(controller->isRunning());
    EXPECT_EQ(bench.application().getState().scopeProgress, 0.0);

    ASSERT_TRUE(runUntilHandedOver(std::chrono::microseconds(10)));
    const auto& buffer = *screen.captures.front()->buffer;
    ASSERT_GT(buffer.times.size(), 20u);
    EXPECT_LE(buffer.times.back() - buffer.times.front(), 40e-6);
    EXPECT_FALSE(screen.states.back().running);
}

TEST_F(DeviceScopeScreenControllerTest, StopHandsOverThePartialCapture) {
    ASSERT_TRUE(bootAndRun());
    screen.choices.rateIndex = 4;
    screen.choices.timeSpan = 0.5;
    controller->startCapture();
    ASSERT_TRUE(waitFor([&] {
        bench.stack.unit->advance(std::chrono::microseconds(10));
        controller->periodicUpdate();
        return bench.application().getState().scopeProgress > 0.0;
    }));
    controller->stopCapture();
    ASSERT_TRUE(runUntilHandedOver(std::chrono::microseconds(0), 100));
    const auto& buffer = *screen.captures.front()->buffer;
    EXPECT_GT(buffer.times.size(), 0u);
    EXPECT_LT(buffer.times.size(), 312500u);
    EXPECT_FALSE(screen.states.back().running);
}

TEST_F(DeviceScopeScreenControllerTest, UnpluggingDuringACaptureEndsItWithWhatItHas) {
    ASSERT_TRUE(bootAndRun());
    screen.choices.rateIndex = 4;
    screen.choices.timeSpan = 0.5;
    controller->startCapture();
    ASSERT_TRUE(waitFor([&] {
        bench.stack.unit->advance(std::chrono::microseconds(10));
        controller->periodicUpdate();
        return bench.application().getState().scopeProgress > 0.0;
    }));
    bench.stack.bus.unplug(ostrel_test::UnitStack::kSerial);
    ASSERT_TRUE(waitFor([&] { return !bench.application().isScopeRunning(); })) << "a capture that cannot fill ends";
    EXPECT_TRUE(bench.application().getState().lost);
    ASSERT_TRUE(runUntilHandedOver(std::chrono::microseconds(0), 100));
    const auto& buffer = *screen.captures.front()->buffer;
    EXPECT_GT(buffer.times.size(), 0u);
    EXPECT_LT(buffer.times.size(), 312500u);
    EXPECT_FALSE(screen.states.back().running);
}

TEST_F(DeviceScopeScreenControllerTest, SpansThatAreNotPositiveAndHugeCapturesAreRefusedWithAMessage) {
    ASSERT_TRUE(bootAndRun());
    for (const double span :
         {0.0, -1.0, std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(), 1e12}) {
        screen.choices.timeSpan = span;
        ostrel_test::LogCapture log(ostrel::PEEK);
        controller->startCapture();
        EXPECT_FALSE(controller->isRunning()) << span;
        EXPECT_FALSE(screen.states.back().running) << span;
        EXPECT_NE(screen.states.back().message.find("Scope capture refused"), std::string::npos) << span;
        EXPECT_TRUE(log.contains("Scope capture refused")) << span;
        EXPECT_FALSE(bench.application().isScopeRunning());
    }
    // The next good start clears the message.
    screen.choices.timeSpan = 1e-5;
    controller->startCapture();
    EXPECT_EQ(screen.states.back().message, "");
    EXPECT_TRUE(controller->isRunning());
}

TEST_F(DeviceScopeScreenControllerTest, AFetchIsNeverQueuedTwiceNorReplacedByAnEmptyOne) {
    ASSERT_TRUE(bootAndRun());
    screen.choices.rateIndex = 4;
    screen.choices.timeSpan = 20e-6;
    controller->startCapture();
    // Until the capture is complete and noticed.
    for (int i = 0; i < 200 && controller->isCapturing(); ++i) {
        bench.stack.unit->advance(std::chrono::microseconds(10));
        bench.sync([] {});
        controller->periodicUpdate();
    }
    // On a loaded machine the parse thread may still be behind the unit's clock: give it time to catch up.
    ASSERT_TRUE(ostrel_test::waitFor([&] {
        if (!controller->isCapturing()) {
            return true;
        }
        bench.sync([] {});
        controller->periodicUpdate();
        return !controller->isCapturing();
    }));

    holdWriteThread();
    controller->periodicUpdate(); // queues the fetch
    controller->periodicUpdate(); // the fetch is still queued: nothing more
    controller->periodicUpdate();
    release = true;
    ASSERT_TRUE(waitFor([&] { return controller->isDataReady(); }));
    // A stop pressed before the hand-over must not swap the fetched capture for an empty one.
    controller->stopCapture();
    bench.sync([] {});
    controller->periodicUpdate();
    ASSERT_EQ(screen.captures.size(), 1u);
    ASSERT_TRUE(screen.captures.front()->buffer);
    EXPECT_FALSE(screen.captures.front()->buffer->times.empty());
    EXPECT_FALSE(controller->isRunning());
}

TEST_F(DeviceScopeScreenControllerTest, AControllerOrScreenDestroyedIsNotReachedByItsQueuedWork) {
    ASSERT_TRUE(bootAndRun());
    screen.choices.rateIndex = 4;
    screen.choices.timeSpan = 1e-3;
    controller->startCapture();
    holdWriteThread();
    controller->stopCapture();
    const std::weak_ptr<void> lifetime = controller->lifetime();
    controller.reset();
    EXPECT_TRUE(lifetime.expired());
    release = true;
    bench.sync([] {});

    auto shortLived = std::make_unique<FakeScopeScreen>();
    DeviceScopeScreenController second(bench.device->toDTO(), bench.devices, bench.service, bench.projects);
    second.screen = shortLived.get();
    second.updateState();
    EXPECT_EQ(shortLived->states.size(), 1u);
    shortLived.reset();
    second.periodicUpdate();
    second.startCapture();
}

TEST_F(DeviceScopeScreenControllerTest, StopPressedAgainWhileItsFetchIsQueuedQueuesNothingMore) {
    ASSERT_TRUE(bootAndRun());
    screen.choices.rateIndex = 4;
    screen.choices.timeSpan = 1e-3;
    controller->startCapture();
    ASSERT_TRUE(waitFor([&] {
        bench.stack.unit->advance(std::chrono::microseconds(10));
        return bench.application().getState().scopeProgress > 0.0;
    }));
    ostrel_test::LogCapture log(ostrel::PEEK);
    holdWriteThread();
    controller->stopCapture();
    controller->stopCapture();
    controller->stopCapture();
    release = true;
    bench.sync([] {});
    // One stop and one fetch reached the unit.
    std::size_t stops = 0;
    const std::string text = log.text();
    for (std::size_t at = text.find("stopping scope..."); at != std::string::npos;
         at = text.find("stopping scope...", at + 1)) {
        ++stops;
    }
    EXPECT_EQ(stops, 1u) << text;
    ASSERT_TRUE(runUntilHandedOver(std::chrono::microseconds(0), 100));
    ASSERT_TRUE(screen.captures.front()->buffer);
    EXPECT_FALSE(screen.captures.front()->buffer->times.empty());
}

TEST_F(DeviceScopeScreenControllerTest, AStatusListChangedWhileACompletedCaptureReturnsIsWhatTheUnitStreamsAfter) {
    ASSERT_TRUE(bootAndRun());
    bench.application().configureStatusReadList({"Ramp"});
    screen.choices.rateIndex = 4;
    screen.choices.timeSpan = 20e-6;
    controller->startCapture();
    bench.sync([] {});
    // The capture completes on the parse thread; its return to the status list waits behind the held write thread
    // while the monitor changes the status list on the GUI thread.
    holdWriteThread();
    ASSERT_TRUE(waitFor([&] {
        bench.stack.unit->advance(std::chrono::microseconds(10));
        return bench.application().isScopeComplete();
    }));
    const std::vector<std::string> status{"Pulse", "Ramp"};
    bench.application().configureStatusReadList(status);
    release = true;
    ASSERT_TRUE(waitFor([&] { return !bench.application().isScopeRunning(); }));
    bench.sync([] {});
    EXPECT_EQ(bench.application().getReadList(), status);
    std::vector<std::string> programmed;
    bench.sync([&] { programmed = bench.controller().getReadListConfigurator().getSignals(); });
    ASSERT_FALSE(programmed.empty());
    programmed.pop_back(); // the time stamp
    EXPECT_EQ(programmed, status);
}
