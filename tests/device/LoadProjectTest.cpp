#include <gtest/gtest.h>

#include "DesignBuilder.h"
#include "DeviceRegistryFixture.h"
#include "LogCapture.h"
#include "UnitStack.h"
#include "device/controller/HILDeviceController.h"
#include "device/signals/Translator.h"
#include "platform/SimulatedImageUnit.h"
#include "support/LocalBuildService.h"

#include <filesystem>
#include <map>
#include <string>

using ostrel_test::waitFor;

namespace {

// The netlist of the sample project without its meter and its input port.
std::string smallerNetlist() {
    return "components:\n"
           "  R1:\n    type: Resistor\n    pins: []\n    attributes:\n      Resistance: 2.0\n      ShowValue: false\n"
           "  I1:\n    type: CurrentDC\n    pins: []\n    attributes:\n      Current: 0.5\n"
           "nets: {}\n";
}

class LoadProjectTest : public ostrel_test::DeviceRegistryFixture {
protected:
    static constexpr const char* kSerial = "SIM00001";

    LoadProjectTest() {
        bus.setUnitFactory([](const std::string& serial) {
            return std::make_unique<ostrel::platform::SimulatedImageUnit>(
                serial, ostrel::platform::SimulatedImageUnit::Clock::Stepped);
        });
        bus.addBridge(kSerial);
        poll();
    }

    // A project folder holding what the build service made of the netlist (nothing for an empty netlist).
    build_service::DesignBuild makeProject(const std::string& name, const std::string& netlist) {
        const std::filesystem::path folder = dir / "projects" / name;
        std::filesystem::create_directories(folder / "build");
        build_service::DesignBuild build;
        if (!netlist.empty()) {
            build = build_service::DesignBuilder::build(netlist, "");
            fileSystem.writeBinFile((folder / "build" / "Ostrel.bin").string(), build.imageBytes);
            ostrel_test::writeFile(folder / "build" / "interface.yml", build.interfaceYaml);
        }
        EXPECT_TRUE(projectService.loadProject(folder.string()));
        return build;
    }

    HILDeviceController& controller() { return *device(kSerial)->controller; }

    // The unit's tables as name -> address, checked to agree with each other.
    std::map<std::string, std::uint32_t> tables() {
        std::map<std::string, std::uint32_t> byName;
        controller().runSyncRequest(
            [&] {
                const Translator& translator = controller().getTranslator();
                for (const auto& [name, address] : translator.addressesByName) {
                    byName[name] = address;
                    EXPECT_NE(translator.findParameter(name), nullptr) << name;
                    const Translator::RegisterTranslationItem* item = translator.findItem(address);
                    ASSERT_NE(item, nullptr) << name;
                    EXPECT_EQ(item->name, name);
                    EXPECT_EQ(translator.namesByAddress.at(address), name);
                }
                EXPECT_EQ(translator.parameters.size(), byName.size());
            },
            "read tables");
        return byName;
    }

    bool ready() {
        return waitFor([&] { return controller().getDeviceState().state == 2; });
    }
};

} // namespace

TEST_F(LoadProjectTest, ABuiltProjectFillsTheTablesAndBootsTheUnit) {
    const build_service::DesignBuild build = makeProject("demo", ostrel_test::sampleNetlist());
    ASSERT_TRUE(projectService.isProjectBuilt("demo"));
    EXPECT_EQ(controller().getDeviceState().state, 0);

    deviceService.loadProject(kSerial, "demo");
    EXPECT_EQ(device(kSerial)->configuration.projectName, "demo");
    ASSERT_TRUE(ready()) << controller().getBootError();

    std::map<std::string, std::uint32_t> expected;
    for (const build_service::DesignSignal& signal : build.signals) {
        expected[signal.name] = signal.address;
    }
    EXPECT_EQ(tables(), expected);
    EXPECT_EQ(tables().count("AI3"), 1u);
}

TEST_F(LoadProjectTest, AnotherProjectReplacesTheTablesWhole) {
    makeProject("demo", ostrel_test::sampleNetlist());
    const build_service::DesignBuild smaller = makeProject("small", smallerNetlist());
    deviceService.loadProject(kSerial, "demo");
    ASSERT_TRUE(ready());
    deviceService.loadProject(kSerial, "small");
    ASSERT_TRUE(waitFor([&] { return tables().count("AI3") == 0; }));
    ASSERT_TRUE(ready());

    // No name of the first project survives to write to an address that means something else now.
    std::map<std::string, std::uint32_t> expected;
    for (const build_service::DesignSignal& signal : smaller.signals) {
        expected[signal.name] = signal.address;
    }
    EXPECT_EQ(tables(), expected);
    EXPECT_EQ(tables().count("M1"), 0u);
}

TEST_F(LoadProjectTest, AProjectWithoutImageChangesNothing) {
    makeProject("demo", ostrel_test::sampleNetlist());
    makeProject("unbuilt", "");
    deviceService.loadProject(kSerial, "demo");
    ASSERT_TRUE(ready());
    const auto before = tables();

    ostrel_test::LogCapture capture;
    deviceService.loadProject(kSerial, "unbuilt");
    controller().runSyncRequest([] {}, "after load");
    EXPECT_TRUE(capture.contains("Cannot load project unbuilt onto unit SIM00001: no device image at"))
        << capture.text();
    EXPECT_EQ(tables(), before);
    EXPECT_EQ(controller().getDeviceState().state, 2);

    // An unknown unit is left alone.
    deviceService.loadProject("SIM00009", "demo");
    EXPECT_EQ(device("SIM00009"), nullptr);
}
