#include <gtest/gtest.h>

#include <chrono>
#include <complex>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "compile/netlist/NetlistFlattener.h"
#include "model/ProjectSpec.h"
#include "model/files/designs/StudioCircuitSerializer.h"
#include "model/resources/Circuit.h"
#include "model/resources/ResourceDTO.h"
#include "support/FileClock.h"
#include "support/ProjectStack.h"
#include "support/TempDir.h"

// A spec built again after changes reads only the circuits that changed; these tests hold it to the spec that a
// fresh service, reading every file, builds from the same folder.

namespace fs = std::filesystem;
using ostrel_test::writeFile;

namespace {

const std::complex<double> RIGHT{1.0, 0.0};
const std::complex<double> LEFT{-1.0, 0.0};

// A Verilog module with the given ports in front of the six the simulator drives.
std::string verilogModule(const std::string& ports) {
    return "module m(" + ports +
           "input clk, input prop, input phy_clk, input phy_update, input [23:0] dt, input reset);\nendmodule\n";
}

void expectSameSpec(const ProjectSpec& actual, const ProjectSpec& expected) {
    EXPECT_EQ(actual.projectName, expected.projectName);
    EXPECT_EQ(actual.projectUrl, expected.projectUrl);
    EXPECT_EQ(actual.topSheet, expected.topSheet);
    EXPECT_EQ(actual.shownCircuits, expected.shownCircuits);
    EXPECT_EQ(actual.currentSheet, expected.currentSheet);
    EXPECT_EQ(actual.digitalPortCount, expected.digitalPortCount);
    EXPECT_EQ(actual.analogInputCount, expected.analogInputCount);
    EXPECT_EQ(actual.analogOutputCount, expected.analogOutputCount);
    EXPECT_EQ(actual.digitalPortStates, expected.digitalPortStates);
    EXPECT_EQ(actual.analogInputsUsed, expected.analogInputsUsed);
    EXPECT_EQ(actual.analogOutputsUsed, expected.analogOutputsUsed);
    ASSERT_EQ(actual.sheets.size(), expected.sheets.size());
    for (const auto& [name, sheet] : expected.sheets) {
        SCOPED_TRACE("sheet " + name);
        ASSERT_EQ(actual.sheets.count(name), 1u);
        const CircuitSheet& other = actual.sheets.at(name);
        EXPECT_EQ(other.name, sheet.name);
        EXPECT_EQ(other.leftPins, sheet.leftPins);
        EXPECT_EQ(other.rightPins, sheet.rightPins);
        EXPECT_EQ(other.itemNames, sheet.itemNames);
    }
    ASSERT_EQ(actual.circuits.size(), expected.circuits.size());
    for (const auto& [name, circuit] : expected.circuits) {
        SCOPED_TRACE("circuit " + name);
        ASSERT_EQ(actual.circuits.count(name), 1u);
        const Circuit& other = *actual.circuits.at(name);
        EXPECT_EQ(other.path.segments, circuit->path.segments);
        EXPECT_EQ(other.path.getUrl(), circuit->path.getUrl());
        EXPECT_EQ(other.is_main, circuit->is_main);
        EXPECT_TRUE(other.items == circuit->items);
    }
    ASSERT_EQ(actual.interface.signals.size(), expected.interface.signals.size());
    for (const auto& [name, signal] : expected.interface.signals) {
        ASSERT_EQ(actual.interface.signals.count(name), 1u) << name;
        const ProjectSignal& other = actual.interface.signals.at(name);
        EXPECT_EQ(other.address, signal.address) << name;
        EXPECT_EQ(other.type, signal.type) << name;
        EXPECT_EQ(other.defaultValue, signal.defaultValue) << name;
    }
}

class ProjectSpecIncrementalTest : public testing::Test, public ostrel_test::ProjectStack {
protected:
    DesignItem item(const std::string& type, const std::string& name, const std::string& portText = "",
                    std::complex<double> orientation = RIGHT, double y = 0.0) {
        auto made = circuitFactory.createItem(type);
        EXPECT_NE(made, nullptr) << type;
        DesignItem placed = made ? *made : DesignItem{};
        placed.attributes["Name"] = name;
        if (!portText.empty()) {
            placed.attributes["Port"] = portText;
        }
        placed.orientation = orientation;
        placed.y = y;
        return placed;
    }

    DesignItem block(const std::string& name, const fs::path& source) {
        DesignItem placed = item("Block", name);
        placed.attributes["FileName"] = source.string();
        return placed;
    }

    static std::shared_ptr<Circuit> circuitOf(const std::vector<DesignItem>& items) {
        auto circuit = std::make_shared<Circuit>();
        for (const DesignItem& placed : items) {
            circuit->items[placed.attributes.at("Name")] = placed;
        }
        return circuit;
    }

    // Written behind the studio's back, as another program would.
    static void writeCircuit(const fs::path& file, const std::vector<DesignItem>& items) {
        const std::vector<char> bytes = StudioCircuitSerializer().serialize(*circuitOf(items));
        writeFile(file, std::string(bytes.begin(), bytes.end()));
    }

    static std::vector<std::string> circuit(const std::string& name, const std::string& project = "demo") {
        return {"projects", project, "circuit", name};
    }

    // The spec a service that has seen none of the history builds from the folder as it is now.
    static ProjectSpec freshSpec(const fs::path& folder) {
        ostrel_test::ProjectStack fresh;
        EXPECT_TRUE(fresh.projectService.loadProject(folder.string()));
        return *fresh.projectService.getProjectSpec({"projects", folder.filename().string()});
    }

    void expectAsFresh(const std::string& step, const std::string& project = "demo") {
        SCOPED_TRACE(step);
        const std::shared_ptr<const ProjectSpec> spec = projectService.getProjectSpec({"projects", project});
        expectSameSpec(*spec, freshSpec(dir / project));
    }

    ostrel_test::TempDir dir;
};

} // namespace

TEST_F(ProjectSpecIncrementalTest, ASpecBuiltAgainAfterEachChangeEqualsOneBuiltFromEveryFile) {
    const fs::path folder = dir / "demo";
    const fs::path adder = dir / "sources" / "adder.v";
    writeFile(adder, verilogModule("input a, input b, output [31:0] sum, "));
    writeCircuit(folder / "circuit" / "top.yml",
                 {item("DigitalOutput", "DO1", "3"), item("AnalogInput", "AI1", "7"), item("HierarchicalSheet", "S1")});
    writeCircuit(folder / "circuit" / "sub.yml",
                 {item("HierarchicalPin", "in", "", RIGHT), item("HierarchicalPin", "out", "", LEFT),
                  item("AnalogOutput", "AO1", "31"), item("DigitalInput", "DI1", "3")});
    writeCircuit(folder / "circuit" / "lib.yml", {block("B1", adder), item("DigitalOutput", "DO2", "5")});
    writeCircuit(folder / "circuit" / "other.yml", {item("Resistor", "R1"), item("DigitalInput", "DI5", "5")});
    writeFile(folder / "build" / "interface.yml",
              "translators:\n  - name: gain\n    type: Integer\n"
              "    address: 8\n    default_value: 1\n    w: true\n    public: false\n");
    ASSERT_TRUE(projectService.loadProject(folder.string()));
    expectAsFresh("first build");
    // The spec holds the block as its file says; the netlist fits it in the project from its source.
    const std::shared_ptr<const ProjectSpec> spec = projectService.getProjectSpec({"projects", "demo"});
    DesignItem fitted = spec->circuits.at("lib")->items.at("B1");
    EXPECT_TRUE(fitted.spec.pads.empty());
    ostrel_algo::updateItemSpec(fitted, *spec);
    ASSERT_EQ(fitted.spec.pads.size(), 3u);

    // A save from an editor: the sheet's pins move and the port a later circuit also names changes hands.
    ASSERT_TRUE(projectService.saveResource(
        circuit("sub"),
        ResourceDTO(
            circuitOf({item("HierarchicalPin", "in", "", RIGHT, 20.0), item("HierarchicalPin", "in2", "", RIGHT, 10.0),
                       item("AnalogOutput", "AO1", "30"), item("DigitalOutput", "DI1", "5")}))));
    expectAsFresh("after a save");

    // Changed behind the studio's back, then noticed.
    writeCircuit(folder / "circuit" / "other.yml",
                 {item("Resistor", "R1"), item("Resistor", "R2"), item("AnalogInput", "AI2", "2")});
    projectService.invalidateProjectSpecCache("demo");
    expectAsFresh("after an outside edit");

    // A sheet comes to show the circuit that was the top: the top is another, though only the circuit holding the
    // sheet was read again.
    EXPECT_EQ(projectService.getProjectSpec({"projects", "demo"})->topSheet, "lib");
    DesignItem showsLib = item("HierarchicalSheet", "S1");
    showsLib.attributes["HierarchicalSheet"] = "lib";
    writeCircuit(folder / "circuit" / "top.yml",
                 {item("DigitalOutput", "DO1", "3"), item("AnalogInput", "AI1", "7"), showsLib});
    projectService.invalidateProjectSpecCache("demo");
    expectAsFresh("after a sheet came to show the top");
    EXPECT_EQ(projectService.getProjectSpec({"projects", "demo"})->topSheet, "other");

    // The source of a block changes while its circuit does not: the block's pins follow the source.
    writeFile(adder, verilogModule("input a, output [31:0] sum, output carry, output overflow, "));
    projectService.invalidateProjectSpecCache("demo");
    expectAsFresh("after a block source changed");
    fs::remove(adder);
    projectService.invalidateProjectSpecCache("demo");
    expectAsFresh("after a block source went away");

    // Renamed: the name decides the top sheet ("aaa" comes first and has no pin) and the order of port marks.
    ASSERT_TRUE(projectService.renameResource(circuit("other"), "aaa"));
    expectAsFresh("after a rename");

    // Deleted on disk and the folder listed again.
    fs::remove(folder / "circuit" / "lib.yml");
    ASSERT_TRUE(projectService.loadProject(folder.string()));
    expectAsFresh("after a delete");
    EXPECT_EQ(projectService.getProjectSpec({"projects", "demo"})->circuits.count("lib"), 0u);

    // Added, then filled.
    ASSERT_TRUE(projectService.createResource(circuit("added")));
    expectAsFresh("after a create");
    ASSERT_TRUE(projectService.saveResource(
        circuit("added"),
        ResourceDTO(circuitOf({item("HierarchicalPin", "p", "", LEFT), item("DigitalInput", "X", "9")}))));
    expectAsFresh("after filling the new circuit");

    // A circuit that cannot be read is left out and taken in again once mended.
    writeFile(folder / "circuit" / "top.yml", "widgets: [unclosed\n");
    projectService.invalidateProjectSpecCache("demo");
    expectAsFresh("after a circuit was damaged");
    writeCircuit(folder / "circuit" / "top.yml", {item("DigitalOutput", "DO1", "4")});
    projectService.invalidateProjectSpecCache("demo");
    expectAsFresh("after it was mended");

    // A new build's interface description.
    writeFile(folder / "build" / "interface.yml", "translators:\n  - name: offset\n    type: Float\n    address: 12\n"
                                                  "    default_value: 0.5\n    w: true\n    public: true\n");
    projectService.invalidateProjectSpecCache("demo");
    expectAsFresh("after a new build");

    // Renamed as a whole, and with a circuit of the same name as before at the old place.
    ASSERT_TRUE(projectService.renameProject("demo", "moved"));
    expectAsFresh("after the project was renamed", "moved");
    writeCircuit(folder / "circuit" / "sub.yml", {item("Resistor", "R9")});
    ASSERT_TRUE(projectService.loadProject(folder.string()));
    expectAsFresh("a new project in the old folder");
    expectAsFresh("the renamed project again", "moved");

    // Closed and opened again.
    ASSERT_TRUE(projectService.closeProject("moved"));
    ASSERT_TRUE(projectService.loadProject((dir / "moved").string()));
    expectAsFresh("after closing and opening", "moved");
}

TEST_F(ProjectSpecIncrementalTest, OnlyCircuitsWhoseStampMovedAreReadAgainUnlessTheStudioSavedThem) {
    const fs::path folder = dir / "demo";
    const fs::path other = folder / "circuit" / "other.yml";
    writeCircuit(folder / "circuit" / "main.yml", {item("DigitalInput", "DI1", "1")});
    writeCircuit(other, {item("DigitalInput", "DI2", "2")});
    ASSERT_TRUE(projectService.loadProject(folder.string()));
    ASSERT_EQ(projectService.getProjectSpec({"projects", "demo"})->digitalPortStates[2], 2);

    // Untouched: a save of main does not read other again.
    const std::shared_ptr<const Circuit> otherBefore =
        projectService.getProjectSpec({"projects", "demo"})->circuits.at("other");
    ASSERT_TRUE(
        projectService.saveResource(circuit("main"), ResourceDTO(circuitOf({item("DigitalInput", "DI1", "4")}))));
    std::shared_ptr<const ProjectSpec> spec = projectService.getProjectSpec({"projects", "demo"});
    EXPECT_EQ(spec->digitalPortStates[4], 2);
    EXPECT_EQ(spec->digitalPortStates[1], 0);
    EXPECT_EQ(spec->digitalPortStates[2], 2);
    // The circuit not read again is the very one the earlier spec held: specs share circuits, they never copy them.
    EXPECT_EQ(spec->circuits.at("other").get(), otherBefore.get());

    // Written again in place by another program, to the same length, and given back its time: its status change
    // time moved, so the next request reads it again, with nothing dropped by the studio.
    ASSERT_TRUE(ostrel_test::awaitFileClockPast(other));
    const auto otherTime = fs::last_write_time(other);
    const auto otherSize = fs::file_size(other);
    writeCircuit(other, {item("DigitalInput", "DI2", "3")});
    ASSERT_EQ(fs::file_size(other), otherSize);
    fs::last_write_time(other, otherTime);
    spec = projectService.getProjectSpec({"projects", "demo"});
    EXPECT_EQ(spec->digitalPortStates[2], 0);
    EXPECT_EQ(spec->digitalPortStates[3], 2);
    EXPECT_NE(spec->circuits.at("other").get(), otherBefore.get());
    // Only its time moved: read again all the same, into a part of its own.
    const Circuit* rewritten = spec->circuits.at("other").get();
    fs::last_write_time(other, otherTime + std::chrono::seconds(1));
    spec = projectService.getProjectSpec({"projects", "demo"});
    EXPECT_NE(spec->circuits.at("other").get(), rewritten);
    EXPECT_EQ(spec->digitalPortStates[3], 2);

    // Two saves within one tick of the file system's clock leave time and size alone; the second still shows.
    const fs::path main = folder / "circuit" / "main.yml";
    const auto mainTime = fs::last_write_time(main);
    const auto mainSize = fs::file_size(main);
    ASSERT_TRUE(
        projectService.saveResource(circuit("main"), ResourceDTO(circuitOf({item("DigitalInput", "DI1", "6")}))));
    ASSERT_EQ(fs::file_size(main), mainSize);
    fs::last_write_time(main, mainTime);
    spec = projectService.getProjectSpec({"projects", "demo"});
    EXPECT_EQ(spec->digitalPortStates[6], 2);
    EXPECT_EQ(spec->digitalPortStates[4], 0);
    expectSameSpec(*spec, freshSpec(folder));
}
