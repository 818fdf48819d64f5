#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "ControllerFixture.h"
#include "app/ExplorerController.h"
#include "app/loading/ProjectLoadController.h"
#include "device/Device.h"
#include "device/UnitStack.h"
#include "device/controller/HILDeviceController.h"
#include "support/RecordingControlBar.h"

// A project that a unit has loaded and that goes away under it: removed from the studio through the explorer, or
// its folder moved away behind the studio's back. The unit ends in a state the user sees, and the user is told why.

namespace fs = std::filesystem;
using controller_fixture::Segments;
using ostrel_test::UnitStack;
using ostrel_test::waitFor;

namespace {

class ProjectGoneFromUnitTest : public controller_fixture::NavigationTest {
protected:
    void SetUp() override {
        folder = loadProject("demo");
        deviceService.followWorkspace(workspace, accessories);
        core.controlBar.setMessageBuilder(&accessories);
        bar.setController(&core.controlBar);
        // As the composition root does once it is built.
        core.controlBar.periodicTask();
        explorerController =
            std::make_unique<ExplorerController>(assets, explorer, navigation, projectService, deviceService,
                                                 resourceLoad, projectLoad, appConfig, accessories);

        unit = stack.controller.get();
        auto device = std::make_unique<Device>(UnitStack::kSerial, "bench", std::move(stack.controller), nullptr);
        device->configuration.projectName = "demo";
        units.devices[UnitStack::kSerial] = std::move(device);
        core.controlBar.setCurrentDevice(UnitStack::kSerial);
        core.runConfigurator.checked.projectName = "demo";
    }

    // The units go before the bus their links use (the registry is the base's, and outlives this fixture's members).
    void TearDown() override { units.devices.clear(); }

    void sync(const std::function<void()>& function) { unit->runSyncRequest(function, "test"); }

    // The unit holds the project's image, ready to run.
    bool bootUnit() {
        sync([this] { unit->changeSignalTables(ostrel_test::fillTranslator); });
        sync([this] { unit->bootImage(stack.imagePath); });
        return waitFor([this] { return unit->getDeviceState().state == 2; });
    }

    // Every request queued on the unit so far has run.
    void settle() {
        sync([] {});
    }

    ControlBar::BarState refresh() {
        assets.advance(ControlBarController::kRefreshMilliseconds);
        return bar.last();
    }

    // Run from the control bar; true once the unit runs.
    bool run() {
        core.controlBar.clickPlayCallback();
        return waitFor([this] { return unit->getDeviceState().state == 4; });
    }

    std::vector<ostrel_test::ShownMessage> errors() const { return accessories.messagesOf(MessageKind::Error); }

    UnitStack stack;
    fs::path folder;
    ostrel_test::RecordingControlBar bar;
    ProjectLoadController projectLoad{navigation, projectService, operations, appConfig, assets, explorer, accessories};
    std::unique_ptr<ExplorerController> explorerController;
    HILDeviceController* unit = nullptr;
};

} // namespace

TEST_F(ProjectGoneFromUnitTest, RemovingTheRunningProjectStopsTheUnitAndLeavesItWithoutAProjectAsTheBarShows) {
    ASSERT_TRUE(bootUnit());
    ASSERT_TRUE(run());
    EXPECT_EQ(refresh().state, 0);
    EXPECT_EQ(bar.last().projectName, "demo");

    // Right click on the project, Remove.
    explorer.rightClick({"root", "projects", "demo"});
    ASSERT_TRUE(accessories.choose("Remove"));
    assets.advance(1);
    ASSERT_EQ(workspace.projects.count("demo"), 0u);

    ASSERT_TRUE(waitFor([this] { return unit->getDeviceState().state == 0; }));
    ASSERT_TRUE(waitFor([this] { return !stack.unit->running(); })) << "the unit itself still runs";
    const ControlBar::BarState shown = refresh();
    EXPECT_EQ(shown.state, 4) << "a unit without a loaded project";
    EXPECT_EQ(shown.deviceName, "bench");
    EXPECT_EQ(shown.projectName, "");
    const auto told = accessories.messagesOf(MessageKind::Warning);
    ASSERT_EQ(told.size(), 1u);
    EXPECT_EQ(told[0].title, DeviceService::kProjectClosedTitle);
    EXPECT_EQ(told[0].text, "The project \"demo\" was removed from the studio. The unit bench had it loaded and let "
                            "go of it: it is stopped and holds no project now. Load a project on its device tab to "
                            "run it again.");

    // Stop, then Run, as the user tried: nothing runs.
    core.controlBar.clickStopCallback();
    core.controlBar.clickPlayCallback();
    settle();
    EXPECT_EQ(unit->getDeviceState().state, 0);
    EXPECT_EQ(refresh().state, 4);
}

TEST_F(ProjectGoneFromUnitTest, ARunOfAProjectWhoseFolderHasGoneIsRefusedAndSaysWhy) {
    ASSERT_TRUE(bootUnit());
    const fs::path moved = dir / "moved-away";
    fs::rename(folder, moved);

    core.controlBar.clickPlayCallback();
    settle();
    EXPECT_EQ(unit->getDeviceState().state, 2) << "not started";
    EXPECT_EQ(refresh().state, 2);
    EXPECT_TRUE(core.runConfigurator.calls.empty()) << "nothing of the run was prepared";
    ASSERT_EQ(errors().size(), 1u);
    EXPECT_EQ(errors()[0].title, DeviceService::kVanishedFolderTitle);
    EXPECT_EQ(errors()[0].text, "The folder of the project \"demo\", " + folder.string() +
                                    ", is gone. The unit bench was not started and no log was recorded. Put the "
                                    "folder back, or load another project on the unit's device tab.");

    // Put back, it runs.
    fs::rename(moved, folder);
    ASSERT_TRUE(run());
    EXPECT_EQ(errors().size(), 1u);
}

TEST_F(ProjectGoneFromUnitTest, AStopAfterTheFolderWentSaysTheLogCannotBeListed) {
    ASSERT_TRUE(bootUnit());
    core.runConfigurator.checked.logEnabled = true;
    core.runConfigurator.checked.logName = "run1";
    ASSERT_TRUE(run());
    const fs::path moved = dir / "moved-away";
    fs::rename(folder, moved);

    core.controlBar.clickStopCallback();
    ASSERT_TRUE(waitFor([this] { return unit->getDeviceState().state == 2; })) << "the stop goes through all the same";
    // Handed over all the same, so that the recording is closed once the unit has stopped.
    ASSERT_EQ(core.background.logs.size(), 1u);
    ASSERT_EQ(errors().size(), 1u);
    EXPECT_EQ(errors()[0].title, DeviceService::kVanishedFolderTitle);
    EXPECT_EQ(errors()[0].text, "The folder of the project \"demo\", " + folder.string() +
                                    ", is gone. The log \"run1\" of this run is not listed and cannot be opened "
                                    "here; if the folder was moved, the log is in its \"log\" folder.");

    // With the folder back, a logging run says nothing.
    fs::rename(moved, folder);
    ASSERT_TRUE(run());
    core.controlBar.clickStopCallback();
    ASSERT_EQ(core.background.logs.size(), 2u);
    EXPECT_EQ(core.background.logs[1].project, "demo");
    EXPECT_EQ(core.background.logs[1].log, "run1");
    EXPECT_EQ(errors().size(), 1u) << "nothing more to say";
}

TEST_F(ProjectGoneFromUnitTest, AResourceWhoseFolderOrFileHasGoneTellsTheUserInsteadOfOpeningNothing) {
    const fs::path moved = dir / "moved-away";
    struct Case {
        Segments row;
        bool folderGone;
        std::string told; // empty: the row opens its tab
    };
    const std::vector<Case> cases = {
        {{"root", "projects", "demo", "circuit", "main"},
         true,
         "The folder of the project \"demo\", " + folder.string() +
             ", is gone. Its circuit \"main\" cannot be opened. Put the folder back, or remove the project from the "
             "studio."},
        {{"root", "projects", "demo", "logsetup", "run"},
         true,
         "The folder of the project \"demo\", " + folder.string() +
             ", is gone. Its log setup \"run\" cannot be opened. Put the folder back, or remove the project from the "
             "studio."},
        // The project's own rows still open its page, where the user can look and remove it.
        {{"root", "projects", "demo"}, true, ""},
        {{"root", "projects", "demo", "circuit"}, true, ""},
        {{"root", "projects", "demo", "circuit", "main"}, false, ""},
        {{"root", "projects", "demo", "circuit", "gone"},
         false,
         "The file " + (folder / "circuit" / "gone.yml").string() +
             " is gone: the circuit \"gone\" of the project \"demo\" cannot be opened."},
    };
    // A second circuit, listed, then deleted behind the studio's back.
    writeGroundedResistor(folder / "circuit" / "gone.yml");
    ostrel_test::writeFile(folder / "logsetup" / "run.yml", "signals:\n  {}\n");
    ASSERT_TRUE(projectService.loadProject(folder.string()));
    fs::remove(folder / "circuit" / "gone.yml");

    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.row));
        if (c.folderGone) {
            fs::rename(folder, moved);
        }
        const std::size_t before = accessories.messages.size();
        const std::size_t shown = tabLayout.shown.size();
        explorer.leftClick(c.row);
        if (c.folderGone) {
            fs::rename(moved, folder);
        }
        if (c.told.empty()) {
            EXPECT_EQ(accessories.messages.size(), before);
            EXPECT_EQ(tabLayout.shown.size(), shown + 1);
            EXPECT_EQ(navigation.getCurrentPath(), Segments(c.row.begin() + 1, c.row.end()));
            continue;
        }
        ASSERT_EQ(accessories.messages.size(), before + 1);
        EXPECT_EQ(accessories.messages.back().kind, MessageKind::Error);
        EXPECT_EQ(accessories.messages.back().title, DeviceService::kVanishedFolderTitle);
        EXPECT_EQ(accessories.messages.back().text, c.told);
        EXPECT_EQ(tabLayout.shown.size(), shown) << "no tab opened";
    }
}
