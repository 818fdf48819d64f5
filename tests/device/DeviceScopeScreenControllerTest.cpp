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
#include <set>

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

    // A running unit's capture of half a second at the fifth rate, once it has begun to fill.
    void startHalfSecondCapture() {
        ASSERT_TRUE(bootAndRun());
        screen.choices.rateIndex = 4;
        screen.choices.timeSpan = 0.5;
        controller->startCapture();
        ASSERT_TRUE(waitFor([&] {
            bench.stack.unit->advance(std::chrono::microseconds(10));
            controller->periodicUpdate();
            return bench.application().getState().scopeProgress > 0.0;
        }));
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
    ASSERT_TRUE(
        bench.projects.loadResourcesByKind(*bench.workspace.projects.at(DeviceBench::kProject), "logsetup").ok());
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
    ASSERT_NO_FATAL_FAILURE(startHalfSecondCapture());
    controller->stopCapture();
    ASSERT_TRUE(runUntilHandedOver(std::chrono::microseconds(0), 100));
    const auto& buffer = *screen.captures.front()->buffer;
    EXPECT_GT(buffer.times.size(), 0u);
    EXPECT_LT(buffer.times.size(), 312500u);
    EXPECT_FALSE(screen.states.back().running);
}

TEST_F(DeviceScopeScreenControllerTest, UnpluggingDuringACaptureEndsItWithWhatItHas) {
    ASSERT_NO_FATAL_FAILURE(startHalfSecondCapture());
    bench.stack.bus.unplug(ostrel_test::UnitStack::kSerial);
    ASSERT_TRUE(waitFor([&] { return !bench.application().isScopeRunning(); })) << "a capture that cannot fill ends";
    EXPECT_TRUE(bench.application().getState().lost);
    ASSERT_TRUE(runUntilHandedOver(std::chrono::microseconds(0), 100));
    const auto& buffer = *screen.captures.front()->buffer;
    EXPECT_GT(buffer.times.size(), 0u);
    EXPECT_LT(buffer.times.size(), 312500u);
    EXPECT_FALSE(screen.states.back().running);
    EXPECT_EQ(screen.captures.front()->endReason, "The scope capture ended early. The link to the unit broke.");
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

namespace {

// What the host reads of a signal of the test design at a tick of the unit's clock (the link drops bit 0).
double modelValue(std::uint32_t address, std::uint64_t tick) {
    const ostrel::DeviceImage image = ostrel_test::testImage();
    const std::uint32_t raw = ostrel::sampleSignal(*image.find(address), tick, [](std::uint32_t) { return 0u; });
    if (address == ostrel_test::kSquare) {
        return (raw & ~1U) != 0 ? 1.0 : 0.0; // a boolean
    }
    return static_cast<double>(raw & ~1U);
}

// Every sample of a capture of Pulse and Ramp holds the model's values at its own time; returns the ticks.
std::vector<std::uint64_t> checkAgainstTheModel(const NamedTimedMultiSignalBuffer& capture, const std::string& what) {
    EXPECT_EQ(capture.names, (std::vector<std::string>{"Pulse", "Ramp"})) << what;
    std::vector<std::uint64_t> ticks;
    if (!capture.buffer || capture.buffer->values.size() != 2) {
        ADD_FAILURE() << what << ": no capture of two signals";
        return ticks;
    }
    const TimedMultiSignalBuffer& buffer = *capture.buffer;
    std::size_t wrong = 0;
    for (std::size_t k = 0; k < buffer.times.size(); ++k) {
        // Sample times are the unit's time counter, 10 ns a count, since the run started.
        const auto tick = static_cast<std::uint64_t>(std::llround(buffer.times[k] * 1e8));
        ticks.push_back(tick);
        if (buffer.values[0][k] != modelValue(ostrel_test::kSquare, tick) ||
            buffer.values[1][k] != modelValue(ostrel_test::kRamp, tick)) {
            if (++wrong <= 3) {
                ADD_FAILURE() << what << ": sample " << k << " at tick " << tick << " holds " << buffer.values[0][k]
                              << ", " << buffer.values[1][k] << "; the unit had "
                              << modelValue(ostrel_test::kSquare, tick) << ", " << modelValue(ostrel_test::kRamp, tick);
            }
        }
    }
    EXPECT_EQ(wrong, 0u) << what;
    return ticks;
}

} // namespace

// Each rate of the screen's list, from every sample to 1/256: forty samples a rate period apart, each holding the
// unit's values at its time, the pulse both high and low.
TEST_F(DeviceScopeScreenControllerTest, EveryRateOfTheListCapturesTheUnitsValues) {
    ASSERT_TRUE(bootAndRun());
    for (std::int64_t rate = 0; rate <= 8; ++rate) {
        const std::uint64_t period = 10ULL << rate; // ticks of 10 ns
        screen.choices.rateIndex = rate;
        // Room for forty samples: the forty-first ends the capture.
        screen.choices.timeSpan = 40.5 * static_cast<double>(period) * 1e-8;
        screen.captures.clear();
        controller->startCapture();
        ASSERT_TRUE(controller->isRunning()) << rate;
        ASSERT_TRUE(runUntilHandedOver(std::chrono::nanoseconds(40 * period))) << rate;
        const std::string what = "rate 1/" + std::to_string(1 << rate);
        const std::vector<std::uint64_t> ticks = checkAgainstTheModel(*screen.captures.front(), what);
        ASSERT_EQ(ticks.size(), 40u) << what;
        std::set<double> pulse(screen.captures.front()->buffer->values[0].begin(),
                               screen.captures.front()->buffer->values[0].end());
        EXPECT_EQ(pulse, (std::set<double>{0.0, 1.0})) << what;
        for (std::size_t k = 1; k < ticks.size(); ++k) {
            EXPECT_EQ(ticks[k] - ticks[k - 1], period) << what << " at " << k;
        }
        EXPECT_EQ(screen.captures.front()->endReason, "") << what;
        ASSERT_TRUE(waitFor([&] { return !bench.application().isScopeRunning(); }));
    }
}

// The screen's defaults, every sample for 1 s, on a unit that runs in real time as the studio's do: the capture
// ends after its second with the unit's values, its writes confirmed, while the unit and its bridge hold no more
// than their buffers.
TEST(DeviceScopeAtItsDefaults, CapturesOneSecondOfARealTimeUnitWithItsValuesInBoundedMemory) {
    DeviceBench bench(ostrel::platform::SimulatedImageUnit::Clock::RealTime);
    // Only the studio's own listener, which takes the samples as fast as it can.
    bench.controller().removeMultiSignalListener(&bench.stack.recorder);
    bench.saveLogSetup("run", {{"Ramp", "1"}, {"Pulse", "1"}, {"Vout", "0"}});
    FakeScopeScreen screen;
    DeviceScopeScreenController controller(bench.device->toDTO(), bench.devices, bench.service, bench.projects);
    controller.screen = &screen;
    ASSERT_TRUE(bench.bootAndLoad());
    // As the run button does: the status list first (no monitor: no signals but the time), then the run.
    bench.application().configureStatusReadList({});
    bench.sync([&] { bench.controller().startRun(); });
    controller.updateState();
    const DeviceScopeScreenBase::ScopeScreenState shown = screen.states.back();
    screen.choices = shown;
    screen.choices.timeSpan = 1.0; // what the screen's entry starts with
    ASSERT_EQ(screen.choices.rateIndex, 0) << "every sample";
    ASSERT_EQ(screen.choices.logSetup, "run");

    controller.startCapture();
    ASSERT_TRUE(controller.isRunning());
    std::size_t mostInTheUnit = 0;
    std::size_t mostOnTheWire = 0;
    ASSERT_TRUE(waitFor(
        [&] {
            mostInTheUnit = std::max(mostInTheUnit, bench.stack.unit->pendingOutput());
            mostOnTheWire = std::max(mostOnTheWire, bench.stack.bridge->bytesOnWire());
            controller.periodicUpdate();
            return !screen.captures.empty();
        },
        std::chrono::seconds(60)));
    EXPECT_LE(mostInTheUnit, bench.stack.unit->outputCapacity());
    EXPECT_LE(mostOnTheWire, std::size_t{6} * 0x40000) << "no more than the host's six reads take";
    EXPECT_EQ(bench.controller().getUnconfirmedWrites(), 0u);

    const NamedTimedMultiSignalBuffer& capture = *screen.captures.front();
    EXPECT_EQ(capture.endReason, "");
    const std::vector<std::uint64_t> ticks = checkAgainstTheModel(capture, "defaults");
    // How many samples the host gets depends on how often it reads: the unit keeps the newest of what it could not
    // send, and its time counter shows the gaps.
    ASSERT_GT(ticks.size(), 100u);
    EXPECT_LE(ticks.back() - ticks.front(), 100000000u) << "at most one second";
    for (std::size_t k = 1; k < ticks.size(); ++k) {
        ASSERT_GT(ticks[k], ticks[k - 1]);
        ASSERT_EQ((ticks[k] - ticks[k - 1]) % 10, 0u) << "a whole number of 100 ns samples apart";
    }
    EXPECT_TRUE(waitFor([&] { return !bench.application().isScopeRunning(); }));
}

// A unit that stops answering while a capture runs: the capture cannot fill, so it ends, and what the user gets
// says why instead of only being empty.
TEST(DeviceScopeEnds, ACaptureWhoseWritesTheUnitDoesNotConfirmEndsAndSaysWhy) {
    ostrel_test::HandRunClock run;
    DeviceBench bench(ostrel::platform::SimulatedImageUnit::Clock::Stepped, run.reader());
    bench.saveLogSetup("run", {{"Ramp", "1"}, {"Pulse", "1"}});
    FakeScopeScreen screen;
    screen.choices.logSetup = "run";
    screen.choices.rateIndex = 4;
    screen.choices.timeSpan = 0.5;
    DeviceScopeScreenController controller(bench.device->toDTO(), bench.devices, bench.service, bench.projects);
    controller.screen = &screen;
    ASSERT_TRUE(bench.bootAndLoad());
    bench.application().configureStatusReadList({});
    bench.sync([&] { bench.controller().startRun(); });
    ASSERT_TRUE(bench.flush());

    bench.stack.bridge->holdReads(true);
    controller.startCapture();
    ASSERT_TRUE(controller.isRunning());
    ASSERT_TRUE(bench.flush());
    for (int i = 0; i < 5; ++i) {
        bench.stack.unit->advance(std::chrono::microseconds(10));
        controller.periodicUpdate();
    }
    EXPECT_TRUE(screen.captures.empty()) << "waiting for samples that do not come";
    run.advance(std::chrono::seconds(3));
    ASSERT_TRUE(waitFor([&] {
        controller.periodicUpdate();
        return !screen.captures.empty();
    }));
    const NamedTimedMultiSignalBuffer& capture = *screen.captures.front();
    EXPECT_EQ(capture.endReason.rfind("The scope capture ended early. The unit did not confirm ", 0), 0u)
        << capture.endReason;
    EXPECT_NE(capture.endReason.find("(the last: READ_BACK_CFG)"), std::string::npos) << capture.endReason;
    ASSERT_TRUE(capture.buffer);
    EXPECT_TRUE(capture.buffer->times.empty());
    EXPECT_FALSE(screen.states.back().running);
    EXPECT_FALSE(bench.application().isScopeRunning());
    bench.stack.bridge->holdReads(false);
}

// A capture started on a unit that is not running gets no samples; stopped, it says why.
TEST_F(DeviceScopeScreenControllerTest, AnEmptyCaptureOfAUnitThatIsNotRunningSaysSo) {
    ASSERT_TRUE(bench.bootAndLoad());
    screen.choices.rateIndex = 4;
    screen.choices.timeSpan = 0.5;
    controller->startCapture();
    ASSERT_TRUE(controller->isRunning());
    runUntilHandedOver(std::chrono::microseconds(10), 20);
    ASSERT_TRUE(screen.captures.empty());
    controller->stopCapture();
    ASSERT_TRUE(runUntilHandedOver(std::chrono::microseconds(0), 100));
    EXPECT_EQ(screen.captures.front()->endReason,
              "The unit is not running, so it sent no samples. Start it with the run button, then capture.");
}
