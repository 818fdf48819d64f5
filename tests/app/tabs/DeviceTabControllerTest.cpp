/*
 * Drives a device tab's controller over one simulated unit and a hand-moved clock, checking what
 * reaches the tab and its three screens and when. The fake screen controllers share one journal of
 * strings, so a test reads both which controller was called and in what order, including their
 * destruction. A test registers the unit, builds the controller, moves the clock and then compares
 * the journal, clearing it where earlier entries would get in the way. The unit has to be
 * registered first, because the controller is built from what the device service finds under its
 * serial number. The last test swaps the fakes for the default factory and looks at the state that
 * arrives on a screen.
 */
#include "app/tabs/DeviceTabController.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/DefaultDeviceScreenControllerFactory.h"
#include "device/Device.h"
#include "device/DeviceConfigService.h"
#include "device/DeviceConfigurationScreenController.h"
#include "device/DeviceMonitorScreenController.h"
#include "device/DeviceScopeScreenController.h"
#include "device/HILDeviceDataApplication.h"
#include "device/HILDeviceStateDTO.h"
#include "support/AppCoreHarness.h"
#include "support/LogCapture.h"
#include "support/RecordingTabFactories.h"
#include "ui/device/DeviceTabStatusDTO.h"

using testing::ElementsAre;

namespace {

// Serves as the registry key, the Device's own number and the number in the reported state, so a
// unit plugged in again takes the place of the earlier one.
const char* const SERIAL = "SIM00001";
using Events = std::vector<std::string>;

// A data application that reports a state the test sets.
class StateSource : public HILDeviceDataApplication {
public:
    // The state is built anew on each call, so a change to `reported` shows in the next update
    // without registering the unit again.
    HILDeviceStateDTO getState() override {
        HILDeviceStateDTO state;
        state.state = reported;
        state.serialNumber = SERIAL;
        return state;
    }
    int reported = 2;
};

// Screen controllers that write every call into one journal, prefixed with their screen.
class FakeConfigurationController : public DeviceConfigurationScreenControllerBase {
public:
    explicit FakeConfigurationController(Events& events) : events(events) {}
    // The destructor writes to the journal too, so the journal must outlive the controller. The
    // tests hold their controllers in local variables, which go before the fixture's members do.
    ~FakeConfigurationController() override { events.push_back("configuration gone"); }
    void setScreen(DeviceConfigurationScreenBase* newScreen) override {
        screen = newScreen;
        events.push_back("configuration setScreen");
    }
    void clickLoadProject() override { events.push_back("configuration clickLoadProject"); }
    void clickLoadConfiguration() override { events.push_back("configuration clickLoadConfiguration"); }
    void clickLogEnable() override { events.push_back("configuration clickLogEnable"); }
    void clickOverwriteEnable() override { events.push_back("configuration clickOverwriteEnable"); }
    void setExecutionSpeed() override { events.push_back("configuration setExecutionSpeed"); }
    void updateParameterConfig() override { events.push_back("configuration updateParameterConfig"); }
    void updateLogSetup() override { events.push_back("configuration updateLogSetup"); }
    void forceUpdate() override { events.push_back("configuration forceUpdate"); }
    // Journals the state's number instead of the method's name, so that a test can tell one update
    // from the next: a unit reporting 4 gives "state 4".
    void onUpdate(const HILDeviceStateDTO& state) override { events.push_back("state " + std::to_string(state.state)); }

    Events& events;
    DeviceConfigurationScreenBase* screen = nullptr;
};

class FakeMonitorController : public DeviceMonitorScreenControllerBase {
public:
    explicit FakeMonitorController(Events& events) : events(events) {}
    ~FakeMonitorController() override { events.push_back("monitor gone"); }
    void setScreen(DeviceMonitorScreenBase* newScreen) override {
        screen = newScreen;
        events.push_back("monitor setScreen");
    }
    void updateState() override { events.push_back("monitor updateState"); }
    void updateGraphics() override { events.push_back("monitor updateGraphics"); }
    void selectMonitor(const std::string& monitor) override { events.push_back("monitor select " + monitor); }
    // Only the count of signal names is journalled; the second list is ignored.
    void setViewNames(std::vector<std::string> signalNames, std::vector<std::string>) override {
        events.push_back("monitor names " + std::to_string(signalNames.size()));
    }
    // The value is left out of the entry: writing 1.0 to "Gain" gives "monitor write Gain".
    void writeSignal(const std::string& signal, double) override { events.push_back("monitor write " + signal); }

    Events& events;
    DeviceMonitorScreenBase* screen = nullptr;
};

class FakeScopeController : public DeviceScopeScreenControllerBase {
public:
    explicit FakeScopeController(Events& events) : events(events) {}
    ~FakeScopeController() override { events.push_back("scope gone"); }
    void setScreen(DeviceScopeScreenBase* newScreen) override {
        screen = newScreen;
        events.push_back("scope setScreen");
    }
    DeviceScopeScreenBase::ScopeScreenState readState() override {
        events.push_back("scope readState");
        return {};
    }
    void updateState() override { events.push_back("scope updateState"); }
    void periodicUpdate() override { events.push_back("scope periodicUpdate"); }
    void startCapture() override { events.push_back("scope startCapture"); }
    void stopCapture() override { events.push_back("scope stopCapture"); }

    Events& events;
    DeviceScopeScreenBase* screen = nullptr;
};

// Makes the fakes and remembers which unit it made them for.
class FakeScreenControllerFactory : public DeviceScreenControllerFactory {
public:
    explicit FakeScreenControllerFactory(Events& events) : events(events) {}
    // Ownership of the three fakes goes to the caller, while the factory keeps plain pointers to
    // the latest set for the tests to compare with.
    DeviceScreenControllers createScreenControllers(const DeviceDTO& device) override {
        units.push_back(device);
        DeviceScreenControllers made;
        auto monitorMade = std::make_unique<FakeMonitorController>(events);
        auto scopeMade = std::make_unique<FakeScopeController>(events);
        auto configurationMade = std::make_unique<FakeConfigurationController>(events);
        // The plain pointers are taken before the moves below, which leave the unique pointers
        // null.
        monitor = monitorMade.get();
        scope = scopeMade.get();
        configuration = configurationMade.get();
        made.monitor = std::move(monitorMade);
        made.scope = std::move(scopeMade);
        made.configuration = std::move(configurationMade);
        return made;
    }

    Events& events;
    std::vector<DeviceDTO> units;
    // These three own nothing: they are null until the first set is made, and dangle once the
    // controller holding that set is destroyed.
    FakeConfigurationController* configuration = nullptr;
    FakeMonitorController* monitor = nullptr;
    FakeScopeController* scope = nullptr;
};

class DeviceTabControllerTest : public testing::Test {
protected:
    // Registers the unit, replacing one already there under the same serial number. The returned
    // source belongs to the new Device, so the reference is good only while that Device lives.
    StateSource& plugIn(int reported = 2) {
        auto application = std::make_unique<StateSource>();
        application->reported = reported;
        StateSource& source = *application;
        core.units.devices[SERIAL] = std::make_unique<Device>(SERIAL, "bench", nullptr, std::move(application));
        return source;
    }

    std::unique_ptr<DeviceTabController> makeController() {
        // The unit is looked up here, so a test calls plugIn before this.
        auto made = std::make_unique<DeviceTabController>(core.deviceService.getDevice(SERIAL), core.deviceService,
                                                          core.resourceService, core.assets, factory);
        made->setTab(&tab);
        return made;
    }

    // Member order matters: the journal is declared before the factory that refers to it, and all
    // of these outlive the controllers the tests make.
    ostrel_test::AppCoreHarness core;
    Events events;
    FakeScreenControllerFactory factory{events};
    ostrel_test::FakeDeviceTab tab{DeviceDTO{}};
};

TEST_F(DeviceTabControllerTest, HandsTheUnitsStateToTheConfigurationScreenEvery500MsWhileRegistered) {
    StateSource* source = &plugIn(4);
    auto controller = makeController();
    ASSERT_NE(controller->getConfigurationScreenController(), nullptr);
    ASSERT_NE(controller->getMonitorScreenController(), nullptr);
    ASSERT_NE(controller->getScopeScreenController(), nullptr);

    // The first call updates at once, with the clock still at 0, and queues the next update for
    // 500 ms later.
    controller->periodicTask();
    EXPECT_THAT(events, ElementsAre("state 4"));
    // At 499 ms nothing new may have come; the single millisecond below completes the period and
    // brings the changed state.
    core.assets.advance(499);
    EXPECT_EQ(events.size(), 1u);
    source->reported = 2;
    core.assets.advance(1);
    EXPECT_THAT(events, ElementsAre("state 4", "state 2"));

    // Unplugged: no updates, but the task keeps running.
    core.units.devices.clear();
    // Three whole periods pass without a unit. The one pending task shows that the refresh goes on
    // queueing itself, and that it does not pile up.
    core.assets.advance(1500);
    EXPECT_EQ(events.size(), 2u);
    EXPECT_EQ(core.assets.pending(), 1u);

    // Registered again under the same serial number: the updates resume.
    plugIn(1);
    // One period is enough for the new unit's state to arrive, because the task never stopped;
    // nothing calls periodicTask again.
    core.assets.advance(500);
    EXPECT_THAT(events, ElementsAre("state 4", "state 2", "state 1"));
}

TEST_F(DeviceTabControllerTest, GivesTheTabTheUnitsName) {
    plugIn();
    auto controller = makeController();
    // The capture has to exist before the update, or the line looked for below would be missed.
    ostrel_test::LogCapture log{ostrel::DEBUG};
    controller->guiPeriodicUpdate();
    ASSERT_EQ(tab.statuses.size(), 1u);
    EXPECT_EQ(tab.statuses[0].name, "bench");
    EXPECT_TRUE(log.contains("Periodic device update"));
}

TEST_F(DeviceTabControllerTest, APendingRefreshFindsTheControllerGoneAndTheScreensGoInASafeOrder) {
    plugIn();
    auto controller = makeController();
    // Leaves one refresh queued, which is what outlives the controller further down.
    controller->periodicTask();
    events.clear();
    controller.reset();
    // The configuration screen's controller refers to the monitor screen's, so it goes before it.
    EXPECT_THAT(events, ElementsAre("configuration gone", "scope gone", "monitor gone"));
    // Drops the destructors' entries, so that anything journalled from here on could only come
    // from the queued refresh.
    events.clear();
    // Ten periods' worth of time: the queued refresh comes due, must touch none of the destroyed
    // controllers and must not queue itself again, hence the zero pending tasks below.
    core.assets.advance(5000);
    EXPECT_TRUE(events.empty());
    EXPECT_EQ(core.assets.pending(), 0u);
}

// What a device tab does with the three controllers it reads from its controller: each call reaches the controller
// of its own screen.
TEST_F(DeviceTabControllerTest, EachScreenReachesTheControllerMadeForItsUnit) {
    plugIn();
    auto controller = makeController();
    // One controller asks the factory for its set once, and passes on the unit as the device
    // service described it.
    ASSERT_EQ(factory.units.size(), 1u);
    EXPECT_EQ(factory.units[0].serialNumber, SERIAL);
    EXPECT_EQ(factory.units[0].name, "bench");
    EXPECT_EQ(controller->getConfigurationScreenController(), factory.configuration);
    EXPECT_EQ(controller->getMonitorScreenController(), factory.monitor);
    EXPECT_EQ(controller->getScopeScreenController(), factory.scope);

    DeviceConfigurationScreenControllerBase& configuration = *controller->getConfigurationScreenController();
    DeviceMonitorScreenControllerBase& monitor = *controller->getMonitorScreenController();
    DeviceScopeScreenControllerBase& scope = *controller->getScopeScreenController();
    // Pairs each call with the one entry it should leave, arguments included where the fake
    // journals them.
    const std::vector<std::pair<std::function<void()>, std::string>> calls{
        {[&] { configuration.clickLoadProject(); }, "configuration clickLoadProject"},
        {[&] { configuration.clickLogEnable(); }, "configuration clickLogEnable"},
        {[&] { configuration.setExecutionSpeed(); }, "configuration setExecutionSpeed"},
        {[&] { monitor.updateState(); }, "monitor updateState"},
        {[&] { monitor.selectMonitor("panel"); }, "monitor select panel"},
        {[&] { monitor.writeSignal("Gain", 1.0); }, "monitor write Gain"},
        {[&] { scope.startCapture(); }, "scope startCapture"},
        {[&] { scope.periodicUpdate(); }, "scope periodicUpdate"},
        {[&] { scope.stopCapture(); }, "scope stopCapture"},
    };
    for (const auto& [call, expected] : calls) {
        events.clear();
        call();
        // ElementsAre matches the whole journal, so a call that also reached another screen's
        // controller would fail here.
        EXPECT_THAT(events, ElementsAre(expected));
    }

    // The periodic refresh reaches the configuration screen's controller only.
    events.clear();
    controller->periodicTask();
    // The 2 is what StateSource reports when plugIn is given no number.
    EXPECT_THAT(events, ElementsAre("state 2"));
}

// The studio's own factory: the device layer's controllers, working over the studio's services for the given unit.
TEST_F(DeviceTabControllerTest, TheDefaultFactoryMakesTheDeviceLayersControllersForTheUnit) {
    class ShownStates : public DeviceConfigurationScreenBase {
    public:
        void* getShowable() override { return nullptr; }
        // Keeps a copy of each state, since the reference may not outlast the call.
        void setState(ConfigurationScreenState& state) override { states.push_back(state); }
        ConfigurationScreenState getState() override { return {}; }
        std::vector<ConfigurationScreenState> states;
    };

    plugIn(3);
    // A named local declared ahead of the factory and the controller, so that it is destroyed
    // after both of them.
    DeviceConfigService configService{core.deviceService, core.projectService};
    DefaultDeviceScreenControllerFactory defaults{core.deviceService, configService, core.projectService};
    // Built by hand because makeController would pass the fixture's fake factory.
    auto controller = std::make_unique<DeviceTabController>(core.deviceService.getDevice(SERIAL), core.deviceService,
                                                            core.resourceService, core.assets, defaults);
    // The cast gives null for a controller of another class, so these checks tell the device
    // layer's own controllers from mere non-null ones.
    EXPECT_NE(dynamic_cast<DeviceConfigurationScreenController*>(controller->getConfigurationScreenController()),
              nullptr);
    EXPECT_NE(dynamic_cast<DeviceMonitorScreenController*>(controller->getMonitorScreenController()), nullptr);
    EXPECT_NE(dynamic_cast<DeviceScopeScreenController*>(controller->getScopeScreenController()), nullptr);

    ShownStates screen;
    // The screen is set before the refresh, so the state has somewhere to go: one periodicTask
    // then yields exactly one shown state.
    controller->getConfigurationScreenController()->setScreen(&screen);
    controller->periodicTask();
    ASSERT_EQ(screen.states.size(), 1u);
    // A reported state of 3 must show as both loaded and running.
    EXPECT_TRUE(screen.states[0].loaded);
    EXPECT_TRUE(screen.states[0].running);
    // This test loads no project, and the screen is still offered the single entry "default".
    EXPECT_EQ(screen.states[0].configurations, std::vector<std::string>{"default"});
}

} // namespace
