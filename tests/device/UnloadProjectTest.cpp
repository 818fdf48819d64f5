#include <gtest/gtest.h>

#include "DeviceBench.h"
#include "device/controller/HILDeviceController.h"
#include "support/ScriptedAccessoryBuilder.h"

#include <memory>
#include <string>
#include <vector>

using ostrel_test::DeviceBench;
using ostrel_test::waitFor;

namespace {

// A project removed from the studio while units have it loaded: one unit running and recording it, one unit record
// without a link that names it too, and one that runs another project.
class UnloadProjectTest : public testing::Test {
protected:
    UnloadProjectTest() {
        bench.devices.followWorkspace(bench.workspace, messages);
        addRecord("SIM00002", "spare", DeviceBench::kProject);
        addRecord("SIM00003", "other", "elsewhere");
    }

    void addRecord(const std::string& serial, const std::string& name, const std::string& project) {
        auto unit = std::make_unique<Device>();
        unit->serialNumber = serial;
        unit->name = name;
        unit->configuration.projectName = project;
        unit->configuration.monitorName = "dash";
        bench.units.devices[serial] = std::move(unit);
    }

    // Loaded, logging its log setup and running.
    void runAndRecord() {
        ASSERT_TRUE(bench.bootAndLoad());
        bench.saveLogSetup("run", {{"Ramp", "1"}});
        DeviceConfiguration& configuration = bench.configuration();
        configuration.logSetupName = "run";
        configuration.logEnabled = true;
        configuration.scopeLogSetupName = "run";
        configuration.parameterConfiguration = "fast";
        configuration.executionSpeed = 3;
        bench.service.loadLogConfiguration(serial);
        ASSERT_TRUE(bench.application().isLogging());
        bench.sync([&] { bench.controller().startRun(); });
        ASSERT_EQ(bench.controller().getDeviceState().state, 4);
        ASSERT_TRUE(waitFor([&] { return bench.stack.unit->running(); }));
    }

    const std::string serial = ostrel_test::UnitStack::kSerial;
    DeviceBench bench;
    ostrel_test::ScriptedAccessoryBuilder messages;
};

} // namespace

TEST_F(UnloadProjectTest, TheUnitsThatHaveARemovedProjectLoadedAreStoppedLeftIdleWithoutItAndTheUserIsTold) {
    ASSERT_NO_FATAL_FAILURE(runAndRecord());

    ASSERT_TRUE(bench.projects.closeProject(DeviceBench::kProject));

    // The running unit: stopped on the unit itself, its recording closed, idle with no project.
    ASSERT_TRUE(waitFor([&] { return bench.controller().getDeviceState().state == 0; }));
    ASSERT_TRUE(waitFor([&] { return !bench.stack.unit->running(); })) << "the stop did not reach the unit";
    EXPECT_FALSE(bench.application().isLogging());
    const DeviceConfiguration& left = bench.configuration();
    EXPECT_EQ(left.projectName, "");
    EXPECT_EQ(left.logSetupName, "");
    EXPECT_FALSE(left.logEnabled);
    EXPECT_EQ(left.scopeLogSetupName, "");
    EXPECT_EQ(left.parameterConfiguration, "");
    EXPECT_EQ(left.monitorName, "");
    EXPECT_EQ(left.executionSpeed, 3u) << "the unit's own settings stay";
    // What was recorded until then is in the project's folder, which stays.
    EXPECT_GT(std::filesystem::file_size(bench.folder / "log" / "run.oslog"), 8u);

    // Nothing starts it again, and no name of the removed project reaches it.
    bench.sync([&] { bench.controller().startRun(); });
    EXPECT_EQ(bench.controller().getDeviceState().state, 0);
    bool written = true;
    bench.sync([&] { written = bench.controller().writeRawSignal("Gain", 65535); });
    EXPECT_FALSE(written);

    // The record that named the project lets go of it too; the unit of another project keeps its own.
    EXPECT_EQ(bench.units.getDevice("SIM00002")->configuration.projectName, "");
    EXPECT_EQ(bench.units.getDevice("SIM00002")->configuration.monitorName, "");
    EXPECT_EQ(bench.units.getDevice("SIM00003")->configuration.projectName, "elsewhere");
    EXPECT_EQ(bench.units.getDevice("SIM00003")->configuration.monitorName, "dash");

    const auto told = messages.messagesOf(MessageKind::Warning);
    ASSERT_EQ(told.size(), 1u);
    EXPECT_EQ(told[0].title, DeviceService::kProjectClosedTitle);
    EXPECT_EQ(told[0].text, "The project \"proj\" was removed from the studio. The units device1 and spare had it "
                            "loaded and let go of it: they are stopped and hold no project now. Load a project on "
                            "their device tabs to run them again.");

    // Loading a project brings the unit back.
    ASSERT_TRUE(bench.bootAndLoad());
    bench.sync([&] { bench.controller().startRun(); });
    EXPECT_EQ(bench.controller().getDeviceState().state, 4);
}

TEST_F(UnloadProjectTest, ALoadedButIdleUnitOrAProjectNoUnitHasSaysOnlyWhatHappened) {
    ASSERT_TRUE(bench.bootAndLoad());
    bench.units.devices.erase("SIM00002");

    // A project no unit has leaves: nothing is said, and every unit keeps what it has.
    std::filesystem::create_directories(bench.dir / "unused");
    ASSERT_TRUE(bench.projects.loadProject((bench.dir / "unused").string()));
    ASSERT_TRUE(bench.projects.closeProject("unused"));
    EXPECT_FALSE(bench.projects.closeProject("unused")) << "closed already";
    EXPECT_TRUE(messages.messages.empty());
    EXPECT_EQ(bench.configuration().projectName, DeviceBench::kProject);
    EXPECT_EQ(bench.controller().getDeviceState().state, 2);
    EXPECT_EQ(bench.units.getDevice("SIM00003")->configuration.projectName, "elsewhere");

    ASSERT_TRUE(bench.projects.closeProject(DeviceBench::kProject));
    ASSERT_TRUE(waitFor([&] { return bench.controller().getDeviceState().state == 0; }));
    const auto told = messages.messagesOf(MessageKind::Warning);
    ASSERT_EQ(told.size(), 1u);
    EXPECT_EQ(told[0].text, "The project \"proj\" was removed from the studio. The unit device1 had it loaded and "
                            "let go of it: it is stopped and holds no project now. Load a project on its device tab "
                            "to run it again.");
}
