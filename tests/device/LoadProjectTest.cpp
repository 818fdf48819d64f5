/*
 * Loads built projects onto a simulated unit and checks that the translator's tables match the
 * build and that the unit boots. Each test writes a project folder, has the device service load it
 * by name, then waits for the controller to reach state 2 or looks at the error it reports. A
 * second project must replace the first one's tables entirely, while an unusable image must leave
 * tables, state and unit as they were.
 */
#include <gtest/gtest.h>

#include "DesignBuilder.h"
#include "DeviceRegistryFixture.h"
#include "UnitStack.h"
#include "device/controller/HIL1Bootloader.h"
#include "device/controller/HILDeviceController.h"
#include "device/signals/Translator.h"
#include "platform/SimulatedImageUnit.h"
#include "support/LocalBuildService.h"
#include "support/LogCapture.h"

#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <string>

using ostrel_test::waitFor;

namespace {

// The netlist of the sample project without its meter and its input port.
std::string smallerNetlist() {
    // With only R1 and I1 here, the names M1 and AI3 of the sample project must disappear when
    // this one is loaded.
    return "components:\n"
           "  R1:\n    type: Resistor\n    pins: []\n    attributes:\n      Resistance: 2.0\n      ShowValue: false\n"
           "  I1:\n    type: CurrentDC\n    pins: []\n    attributes:\n      Current: 0.5\n"
           "nets: {}\n";
}

class LoadProjectTest : public ostrel_test::DeviceRegistryFixture {
protected:
    static constexpr const char* kSerial = "SIM00001";

    LoadProjectTest() {
        // The factory has to be in place before the bridge is added, so that the bridge gets a
        // unit that holds an image; a later test casts the unit to that type and reads the image
        // back.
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
        // The build folder is made even for an empty netlist, since the refusal cases put their
        // own image into it. Such a project still has to load in the project service, and the
        // returned build then lists no signals.
        std::filesystem::create_directories(folder / "build");
        build_service::DesignBuild build;
        if (!netlist.empty()) {
            build = build_service::DesignBuilder::build(netlist, "");
            ostrel_test::writeFile(folder / "build" / "Ostrel.bin", build.imageBytes);
            ostrel_test::writeFile(folder / "build" / "interface.yml", build.interfaceYaml);
        }
        EXPECT_TRUE(projectService.loadProject(folder.string()));
        return build;
    }

    HILDeviceController& controller() { return *device(kSerial)->controller; }

    // The unit's tables as name -> address, checked to agree with each other.
    std::map<std::string, std::uint32_t> tables() {
        std::map<std::string, std::uint32_t> byName;
        // The tables are read inside a controller request, and the call returns only when it is
        // done, so byName is filled by then. A failed ASSERT leaves just the lambda: the test goes
        // on with the names gathered so far.
        controller().runSyncRequest(
            [&] {
                const Translator& translator = controller().getTranslator();
                for (const auto& [name, address] : translator.addressesByName) {
                    byName[name] = address;
                    EXPECT_NE(translator.findParameter(name), nullptr) << name;
                    const Translator::RegisterTranslationItem* item = translator.findItem(address);
                    ASSERT_NE(item, nullptr) << name;
                    // Going from name to address and back must end at the same name, so two names
                    // sharing one address would fail here.
                    EXPECT_EQ(item->name, name);
                    EXPECT_EQ(translator.namesByAddress.at(address), name);
                }
                // Every name has a parameter by now, so equal counts rule out a leftover parameter
                // that has no address.
                EXPECT_EQ(translator.parameters.size(), byName.size());
            },
            "read tables");
        return byName;
    }

    // State 2 is what the tests take as booted; before the first load the state is 0.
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
    // Shows that AI3 is there after the sample project, which gives its absence in the next test a
    // meaning.
    EXPECT_EQ(tables().count("AI3"), 1u);
}

TEST_F(LoadProjectTest, AnotherProjectReplacesTheTablesWhole) {
    makeProject("demo", ostrel_test::sampleNetlist());
    const build_service::DesignBuild smaller = makeProject("small", smallerNetlist());
    deviceService.loadProject(kSerial, "demo");
    ASSERT_TRUE(ready());
    deviceService.loadProject(kSerial, "small");
    // The state is already 2 from the first project, so ready() alone could return before the
    // second load has begun. Waiting for AI3 to go shows that the tables have changed. Each poll
    // also runs the checks inside tables(), so a half-replaced table would fail.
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

TEST_F(LoadProjectTest, AnImageThatCannotBeBootedIsRefusedBeforeAnythingChanges) {
    makeProject("demo", ostrel_test::sampleNetlist());
    deviceService.loadProject(kSerial, "demo");
    ASSERT_TRUE(ready());
    // What the unit holds after a good load is the baseline for all the cases below. They run one
    // after another on the same unit, so a change made by one would also show in those after it.
    const auto before = tables();
    ostrel::platform::SimulatedBridge& bridge = *bus.bridge(kSerial);
    const auto& unit = dynamic_cast<const ostrel::platform::SimulatedImageUnit&>(bridge.unit());
    const auto bootedImage = unit.image();
    const std::size_t bootLineChanges = bridge.bootLineHistory().size();

    const struct {
        const char* project;
        std::function<void(const std::filesystem::path& image)> make;
        const char* fault;
    } cases[] = {
        {"unbuilt", [](const std::filesystem::path&) {}, "no device image at"},
        {"empty", [](const std::filesystem::path& image) { std::ofstream(image, std::ios::binary); },
         "the device image is empty: "},
        {"huge",
         [](const std::filesystem::path& image) {
             // The file must exist before it can be resized; growing it to one byte over the limit
             // tests the boundary without writing the content out.
             std::ofstream(image, std::ios::binary) << 'x';
             std::filesystem::resize_file(image, HIL1Bootloader::kMaxImageBytes + 1);
         },
         "the device image is larger than a unit takes"},
        {"folder", [](const std::filesystem::path& image) { std::filesystem::create_directories(image); },
         "the device image cannot be read: "},
    };
    for (const auto& c : cases) {
        // The empty netlist leaves the image's place free, so the case alone decides what stands
        // there: nothing, an empty file, an oversized file or a folder.
        makeProject(c.project, "");
        c.make(dir / "projects" / c.project / "build" / "Ostrel.bin");
        ostrel_test::LogCapture capture(ostrel::PEEK);
        deviceService.loadProject(kSerial, c.project);
        // An empty synchronous request gives the controller its turn before the checks read its
        // error and tables.
        controller().runSyncRequest([] {}, "after load");
        const std::string message = std::string("Cannot load project ") + c.project + " onto unit SIM00001: " + c.fault;
        EXPECT_TRUE(capture.contains(message)) << c.project << "\n" << capture.text();
        // Searching backwards from position 0 can only match at the start, so this asks whether
        // the error begins with the message. What follows the listed fault, such as a path, is
        // left open.
        EXPECT_EQ(controller().getBootError().rfind(message, 0), 0u) << controller().getBootError();
        EXPECT_EQ(tables(), before) << c.project;
        // A refused load sets the boot error, yet the project booted earlier keeps running in
        // state 2.
        EXPECT_EQ(controller().getDeviceState().state, 2) << c.project;
        EXPECT_EQ(bridge.bootLineHistory().size(), bootLineChanges) << c.project << ": the unit is not touched";
        EXPECT_EQ(unit.image(), bootedImage) << c.project;
    }

    // An unknown unit is left alone.
    deviceService.loadProject("SIM00009", "demo");
    EXPECT_EQ(device("SIM00009"), nullptr);
}
