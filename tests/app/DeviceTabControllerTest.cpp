/*
 * Checks how a DeviceTabController polls a unit, passes its state to its screens and lets those
 * screens go. plugIn puts a Device into the registry, makeController builds the controller around
 * recording screen controllers, and the hand-moved clock of the asset manager drives the periodic
 * task. The recording controllers append to one shared event list, so a test reads updates and
 * destructions in the order in which they happened. Each test plugs the unit in before it calls
 * makeController, which looks the unit up by its serial number.
 */
#include "app/DeviceTabController.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "device/Device.h"
#include "device/DeviceConfigService.h"
#include "device/DeviceConfigurationScreenController.h"
#include "device/DeviceMonitorScreenController.h"
#include "device/DeviceScopeScreenController.h"
#include "device/HILDeviceDataApplication.h"
#include "support/AppCoreHarness.h"
#include "support/LogCapture.h"
#include "support/RecordingTabFactories.h"
#include "ui/DeviceTabStatusDTO.h"

using testing::ElementsAre;

namespace {

const char* const SERIAL = "SIM00001";

// A data application that reports a state the test sets.
class StateSource : public HILDeviceDataApplication {
public:
    HILDeviceStateDTO getState() override {
        HILDeviceStateDTO state;
        state.state = reported;
        state.serialNumber = SERIAL;
        return state;
    }
    // Read afresh by each getState call, so a test can change it between two ticks.
    int reported = 2;
};

class RecordingConfigurationController : public DeviceConfigurationScreenController {
public:
    RecordingConfigurationController(const DeviceDTO& device, DeviceService& devices, DeviceConfigService& config,
                                     ProjectService& projects, DeviceMonitorScreenController& monitor,
                                     std::vector<std::string>& events)
        : DeviceConfigurationScreenController(device, devices, config, projects, monitor), events(events) {}
    // Runs before the base class's destructor, so the entry marks the moment at which this
    // controller starts to go.
    ~RecordingConfigurationController() override { events.push_back("configuration gone"); }
    void onUpdate(const HILDeviceStateDTO& state) override { events.push_back("state " + std::to_string(state.state)); }
    // Refers to the fixture's list, which must outlive the controller because the destructor still
    // writes to it.
    std::vector<std::string>& events;
};

class RecordingMonitorController : public DeviceMonitorScreenController {
public:
    RecordingMonitorController(const DeviceDTO& device, DeviceService& devices, DeviceConfigService& config,
                               ProjectService& projects, std::vector<std::string>& events)
        : DeviceMonitorScreenController(device, devices, config, projects), events(events) {}
    ~RecordingMonitorController() override { events.push_back("monitor gone"); }
    std::vector<std::string>& events;
};

class RecordingScopeController : public DeviceScopeScreenController {
public:
    RecordingScopeController(const DeviceDTO& device, DeviceService& devices, DeviceConfigService& config,
                             ProjectService& projects, std::vector<std::string>& events)
        : DeviceScopeScreenController(device, devices, config, projects), events(events) {}
    ~RecordingScopeController() override { events.push_back("scope gone"); }
    std::vector<std::string>& events;
};

class DeviceTabControllerTest : public testing::Test {
protected:
    // The returned reference points into the application that the registered Device owns: it
    // dangles once the registry entry is cleared or replaced.
    StateSource& plugIn(int reported = 2) {
        auto application = std::make_unique<StateSource>();
        application->reported = reported;
        // Taken before the move below, after which the local unique_ptr is null while the object
        // stays where it is.
        StateSource& source = *application;
        core.units.devices[SERIAL] = std::make_unique<Device>(SERIAL, "bench", nullptr, std::move(application));
        return source;
    }

    std::unique_ptr<DeviceTabController> makeController() {
        const DeviceDTO dto = core.deviceService.getDevice(SERIAL);
        // Made first because the configuration controller takes a reference to it. Moving the
        // unique_ptr later passes on the ownership but leaves the object in place, so that
        // reference stays valid.
        auto monitor = std::make_unique<RecordingMonitorController>(dto, core.deviceService, configService,
                                                                    core.projectService, events);
        auto configuration = std::make_unique<RecordingConfigurationController>(dto, core.deviceService, configService,
                                                                                core.projectService, *monitor, events);
        auto scope = std::make_unique<RecordingScopeController>(dto, core.deviceService, configService,
                                                                core.projectService, events);
        auto made =
            std::make_unique<DeviceTabController>(dto, core.deviceService, core.resourceService, core.assets,
                                                  std::move(configuration), std::move(monitor), std::move(scope));
        // The tab belongs to the fixture and the controller to the test body, so the controller
        // goes first.
        made->setTab(&tab);
        return made;
    }

    // Declared first and so destroyed last: the members below are built on its services.
    ostrel_test::AppCoreHarness core;
    DeviceConfigService configService{core.deviceService, core.projectService, core.fileSystem};
    std::vector<std::string> events;
    ostrel_test::FakeDeviceTab tab{DeviceDTO{}};
};

TEST_F(DeviceTabControllerTest, HandsTheUnitsStateToTheConfigurationScreenEvery500MsWhileRegistered) {
    StateSource* source = &plugIn(4);
    auto controller = makeController();
    ASSERT_NE(controller->getConfigurationScreenController(), nullptr);
    ASSERT_NE(controller->getMonitorScreenController(), nullptr);
    ASSERT_NE(controller->getScopeScreenController(), nullptr);

    // The first call reports at once and plans the next one, so "state 4" is there before the
    // clock moves.
    controller->periodicTask();
    EXPECT_THAT(events, ElementsAre("state 4"));
    // 499 ms is one short of the period. The single millisecond further down completes the 500,
    // and that tick reads the newly set 2.
    core.assets.advance(499);
    EXPECT_EQ(events.size(), 1u);
    source->reported = 2;
    core.assets.advance(1);
    EXPECT_THAT(events, ElementsAre("state 4", "state 2"));

    // Unplugged: no updates, but the task keeps running.
    core.units.devices.clear();
    // Three periods pass without an entry, and one pending task shows that the ticks do not pile
    // up. The object behind source went with the registry entry, so source must not be used from
    // here on.
    core.assets.advance(1500);
    EXPECT_EQ(events.size(), 2u);
    EXPECT_EQ(core.assets.pending(), 1u);

    // Registered again under the same serial number: the updates resume.
    plugIn(1);
    // The controller was made for the first Device but now reports the state of the second, so it
    // has to find the unit by serial number at each tick instead of holding on to the object.
    core.assets.advance(500);
    EXPECT_THAT(events, ElementsAre("state 4", "state 2", "state 1"));
}

TEST_F(DeviceTabControllerTest, GivesTheTabTheUnitsName) {
    plugIn();
    auto controller = makeController();
    // Captures from the DEBUG level up, and has to exist before the update whose message is looked
    // for.
    ostrel_test::LogCapture log{ostrel::DEBUG};
    controller->guiPeriodicUpdate();
    ASSERT_EQ(tab.statuses.size(), 1u);
    EXPECT_EQ(tab.statuses[0].name, "bench");
    EXPECT_TRUE(log.contains("Periodic device update"));
}

TEST_F(DeviceTabControllerTest, APendingRefreshFindsTheControllerGoneAndTheScreensGoInASafeOrder) {
    plugIn();
    auto controller = makeController();
    controller->periodicTask();
    // Drops the entry of the first tick, so that the list below holds destructions alone.
    events.clear();
    controller.reset();
    // The configuration screen's controller refers to the monitor screen's, so it goes before it.
    EXPECT_THAT(events, ElementsAre("configuration gone", "scope gone", "monitor gone"));
    events.clear();
    // Ten periods go by, far beyond the time at which the task planned by periodicTask was due. It
    // may neither report nor plan a successor.
    core.assets.advance(5000);
    EXPECT_TRUE(events.empty());
    EXPECT_EQ(core.assets.pending(), 0u);
}

} // namespace
