#include "DeviceBench.h"
#include "FakeScreens.h"
#include "device/DeviceConfigurationScreenController.h"
#include "device/DeviceMonitorScreenController.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

using ostrel_test::DeviceBench;

// The unit's configuration screen names the open project the unit holds among the projects it offers, also once
// that project's build or its folder has gone behind the studio's back; a project the unit does not hold is offered
// only while it is built.
TEST(LoadedProjectShown, TheProjectTheUnitHoldsStaysNamedWhenItsBuildOrFolderGoes) {
    DeviceBench bench;
    DeviceMonitorScreenController monitorController{bench.device->toDTO(), bench.devices, bench.service,
                                                    bench.projects};
    DeviceConfigurationScreenController controller{bench.device->toDTO(), bench.devices, bench.service, bench.projects,
                                                   monitorController};
    ostrel_test::FakeConfigurationScreen screen;
    controller.setScreen(&screen);
    const std::filesystem::path moved = bench.dir / "moved-away";
    const std::vector<std::string> held{DeviceBench::kProject};

    const struct {
        const char* name;
        std::function<void()> change;
        std::string project;
        std::vector<std::string> offered;
    } steps[] = {
        {"built and held", [] {}, DeviceBench::kProject, held},
        {"its folder moved away", [&] { std::filesystem::rename(bench.folder, moved); }, DeviceBench::kProject, held},
        {"back, without its image",
         [&] {
             std::filesystem::rename(moved, bench.folder);
             std::filesystem::remove(bench.folder / "build" / "Ostrel.bin");
         },
         DeviceBench::kProject, held},
        {"no longer held", [&] { bench.configuration().projectName.clear(); }, "", {}},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.name);
        step.change();
        controller.onUpdate(HILDeviceStateDTO{});
        ASSERT_FALSE(screen.states.empty());
        EXPECT_EQ(screen.states.back().project, step.project);
        EXPECT_EQ(screen.states.back().projects, step.offered);
    }
}
