#include "device/DeviceMonitorScreenController.h"
#include "DeviceBench.h"
#include "FakeScreens.h"
#include "device/controller/HILDeviceController.h"
#include "device/signals/ReadListConfigurator.h"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>

using ostrel_test::DeviceBench;
using ostrel_test::FakeMonitorScreen;
using ostrel_test::FakeMonitorView;
using ostrel_test::waitFor;

namespace {

class DeviceMonitorScreenControllerTest : public testing::Test {
protected:
    DeviceMonitorScreenControllerTest() { controller->setScreen(&screen); }

    std::vector<std::string> programmedList() {
        std::vector<std::string> signals;
        bench.sync([&] { signals = bench.controller().getReadListConfigurator().getSignals(); });
        return signals;
    }

    // Shows a view of the names the screen's view would have, as the screen does after a reload.
    FakeMonitorView& showView(std::vector<std::string> signalNames, std::vector<std::string> bufferNames) {
        auto view = std::make_unique<FakeMonitorView>();
        view->signalNames = signalNames;
        view->bufferNames = bufferNames;
        FakeMonitorView& shown = *view;
        screen.monitorView = std::move(view);
        controller->setViewNames(std::move(signalNames), std::move(bufferNames));
        return shown;
    }

    // Sets the monitor file's time to a whole second plus the given offset.
    void setFileTime(const std::string& monitor, std::chrono::milliseconds offset) {
        const auto file = bench.folder / "monitor" / (monitor + ".yml");
        const auto whole = std::chrono::floor<std::chrono::seconds>(std::filesystem::last_write_time(file));
        std::filesystem::last_write_time(file, whole + offset);
    }

    DeviceBench bench;
    FakeMonitorScreen screen;
    std::unique_ptr<DeviceMonitorScreenController> controller = std::make_unique<DeviceMonitorScreenController>(
        bench.device->toDTO(), bench.devices, bench.service, bench.projects);
};

} // namespace

TEST_F(DeviceMonitorScreenControllerTest, TheFirstMonitorIsChosenAndItsSignalsBecomeTheSortedReadList) {
    ASSERT_TRUE(bench.bootAndLoad());
    bench.saveMonitor("B", {});
    bench.saveMonitor("A", {{"AnalogMeasurement", "m1", "Vout", {}},
                            {"DigitalActuator", "a1", "Pulse", {}},
                            {"AnalogActuator", "a2", "Vout", {}},
                            {"Plot", "p1", "Ramp", {{"TimeSpan", "abc"}}},
                            {"Plot", "p2", "Ramp", {{"TimeSpan", "0.5"}}},
                            {"AnalogMeasurement", "ghost", "NotInTheBuild", {}}});
    controller->updateState();
    ASSERT_EQ(screen.states.size(), 1u);
    const auto& state = screen.states.back();
    EXPECT_TRUE(state.enabled);
    EXPECT_EQ(state.monitors, (std::vector<std::string>{"A", "B"}));
    EXPECT_EQ(state.monitor, "A");
    EXPECT_TRUE(state.reload);
    EXPECT_EQ(state.monitorData.items.at("ghost").attributes.at("Signal"), "");
    EXPECT_EQ(bench.configuration().monitorName, "A");

    // The cleared binding enters the list as the empty name, which no slot can carry.
    EXPECT_TRUE(waitFor([&] {
        return programmedList() == std::vector<std::string>{"", "Pulse", "Ramp", "Vout", "TIME_LO"};
    }));

    // Nothing changed: no reload.
    controller->updateState();
    EXPECT_FALSE(screen.states.back().reload);
}

TEST_F(DeviceMonitorScreenControllerTest, ChoosingAnotherMonitorReloadsTheViewAndTheLoadedOneOnlyStoresIt) {
    bench.saveMonitor("A", {});
    bench.saveMonitor("B", {});
    controller->updateState();
    ASSERT_EQ(screen.states.size(), 1u);
    ASSERT_EQ(controller->getLoadedMonitor(), "A");

    controller->selectMonitor("B");
    EXPECT_EQ(bench.configuration().monitorName, "B");
    ASSERT_EQ(screen.states.size(), 2u);
    EXPECT_EQ(screen.states.back().monitor, "B");
    EXPECT_TRUE(screen.states.back().reload);
    EXPECT_EQ(controller->getLoadedMonitor(), "B");

    // The monitor loaded already: stored again, nothing sent.
    controller->selectMonitor("B");
    EXPECT_EQ(bench.configuration().monitorName, "B");
    EXPECT_EQ(screen.states.size(), 2u);
}

TEST_F(DeviceMonitorScreenControllerTest, AMonitorOfMoreSignalsThanTheUnitHoldsStreamsTheFirstFourteen) {
    ASSERT_TRUE(bench.bootAndLoad());
    std::vector<DeviceBench::Widget> widgets;
    for (int i = 0; i < 20; ++i) {
        widgets.push_back({"AnalogMeasurement", "m" + std::to_string(i), "S" + std::to_string(i), {}});
    }
    bench.saveMonitor("many", widgets);
    controller->updateState();
    std::vector<std::string> expected{"S0",  "S1",  "S10", "S11", "S12", "S13", "S14",
                                      "S15", "S16", "S17", "S18", "S19", "S2",  "S3"};
    expected.push_back("TIME_LO");
    EXPECT_TRUE(waitFor([&] { return programmedList() == expected; }));
}

TEST_F(DeviceMonitorScreenControllerTest, ASavedMonitorIsReloadedButNotWithinTheSameSecond) {
    bench.saveMonitor("A", {});
    setFileTime("A", std::chrono::milliseconds(100));
    controller->updateState();
    EXPECT_TRUE(screen.states.back().reload);
    setFileTime("A", std::chrono::milliseconds(900));
    controller->updateState();
    EXPECT_FALSE(screen.states.back().reload);
    setFileTime("A", std::chrono::milliseconds(2100));
    controller->updateState();
    EXPECT_TRUE(screen.states.back().reload);

    // After a project load the loaded monitor is forgotten and loaded again.
    controller->forgetLoadedMonitor();
    controller->updateState();
    EXPECT_TRUE(screen.states.back().reload);
}

TEST_F(DeviceMonitorScreenControllerTest, ValuesAndBuffersOfTheRunningUnitReachTheView) {
    ASSERT_TRUE(bench.bootAndLoad());
    bench.saveMonitor("A", {{"AnalogMeasurement", "gain", "Gain", {}}, {"Plot", "ramp", "Ramp", {{"TimeSpan", "1"}}}});
    bench.sync([&] { bench.controller().startRun(); });
    controller->updateState();
    FakeMonitorView& view = showView({"Gain"}, {"ramp", "nothing"});

    EXPECT_TRUE(waitFor([&] {
        bench.stack.unit->advance(std::chrono::microseconds(20));
        controller->updateGraphics();
        return view.values["Gain"] == 2.0 && !view.buffers["ramp"].times.empty();
    }));
    EXPECT_DOUBLE_EQ(view.values["Gain"], 2.0);
    EXPECT_FALSE(view.buffers["ramp"].times.empty());
    EXPECT_EQ(view.buffers["ramp"].times.size(), view.buffers["ramp"].values.size());
    // A plot whose signal has no buffer shows an empty one.
    EXPECT_TRUE(view.buffers.at("nothing").times.empty());

    // A write goes through the signal's parameter.
    controller->writeSignal("Gain", 4.0);
    controller->writeSignal("NoSuchSignal", 1.0);
    ASSERT_TRUE(bench.flush());
    EXPECT_TRUE(waitFor([&] { return bench.stack.unit->registerValue(ostrel_test::kGain) == 4u * 65535u; }));
}

TEST_F(DeviceMonitorScreenControllerTest, ATickWhileAReadIsQueuedDoesNothingAndADestroyedControllerIsNotReached) {
    bench.saveMonitor("A", {{"AnalogMeasurement", "gain", "Gain", {}}});
    controller->updateState();
    FakeMonitorView& view = showView({"Gain"}, {});

    // Hold the write thread so that the read stays queued.
    std::atomic<bool> release{false};
    bench.controller().addRequest(
        [&] {
            while (!release.load()) {
                std::this_thread::yield();
            }
        },
        "hold");
    controller->updateGraphics();
    EXPECT_EQ(view.values.at("Gain"), 0.0);
    view.values.clear();
    controller->updateGraphics();
    EXPECT_TRUE(view.values.empty());

    // The controller goes while its read is queued: the read is dropped, not run on freed memory.
    const std::weak_ptr<void> lifetime = controller->lifetime();
    controller.reset();
    EXPECT_TRUE(lifetime.expired());
    release = true;
    bench.sync([] {});
}

namespace {

// A monitor file whose fourth line gives a plot a list for its place, and how the reader refuses it.
const std::string kDamagedMonitor =
    "widgets:\n  - type_: Plot\n    x: 1\n    y: [2]\n    attributes:\n      orient: 1+0j\n";
const std::string kDamagedReason = "line 4, column 8: \"y\" of widget 1 is not a number";

} // namespace

// A unit with no monitor chosen gets the project's first monitor that can be read, from the monitor screen and from
// the unit's checked selections alike; with none readable it gets the first, and the screen is told why that one was
// not read, with the line and column of the fault. A readable choice carries no reason.
TEST_F(DeviceMonitorScreenControllerTest, TheFirstReadableMonitorIsChosenAndARefusedOneSaysWhy) {
    struct Case {
        const char* name;
        std::vector<std::string> damaged;
        std::vector<std::string> readable;
        std::string chosen;
        std::string refusal;
    };
    const std::vector<Case> cases{
        {"none damaged", {}, {"A", "B"}, "A", ""},
        {"every one damaged", {"A", "B"}, {}, "A", kDamagedReason},
        {"the first two damaged", {"A", "B"}, {"C"}, "C", ""},
        {"the first damaged", {"A"}, {"B", "C"}, "B", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (const auto& entry : std::filesystem::directory_iterator(bench.folder / "monitor")) {
            std::filesystem::remove(entry.path());
        }
        ASSERT_TRUE(bench.projects.loadProject(bench.folder.string()));
        for (const std::string& name : c.damaged) {
            std::ofstream(bench.folder / "monitor" / (name + ".yml"), std::ios::binary) << kDamagedMonitor;
            ASSERT_TRUE(bench.projects.openResource(bench.resource("monitor", name)));
        }
        for (const std::string& name : c.readable) {
            bench.saveMonitor(name, {{"AnalogMeasurement", "gain", "Gain", {}}});
        }

        for (const char* by : {"the monitor screen", "the checked selections"}) {
            SCOPED_TRACE(by);
            bench.configuration().monitorName.clear();
            if (std::string(by) == "the checked selections") {
                EXPECT_EQ(bench.service.getCheckedConfiguration(ostrel_test::UnitStack::kSerial).monitorName, c.chosen);
            }
            controller->forgetLoadedMonitor();
            controller->updateState();
            const auto& state = screen.states.back();
            EXPECT_EQ(bench.configuration().monitorName, c.chosen);
            EXPECT_EQ(state.monitor, c.chosen);
            EXPECT_TRUE(state.reload);
            EXPECT_EQ(state.refusal, c.refusal);
            EXPECT_EQ(state.monitorData.items.size(), c.refusal.empty() ? 1u : 0u);
        }
    }

    // The user picks the damaged one over the readable ones of the last case: the screen is told why it shows nothing
    // of it.
    controller->selectMonitor("A");
    EXPECT_EQ(screen.states.back().monitor, "A");
    EXPECT_EQ(screen.states.back().refusal, kDamagedReason);
    controller->selectMonitor("B");
    EXPECT_EQ(screen.states.back().refusal, "");
}
