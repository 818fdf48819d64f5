/*
 * Runs circuits built in memory through netlist generation and checks both the YAML file that
 * comes out and the inputs that must stop it. The fixture tests put circuits into the shared spec
 * under the names of their sheets, generate into a temporary project folder, then read the file
 * back. Refusals are checked from two sides: the exception thrown and the absence of the file. The
 * test on outside sources first asks for the list of them, then builds with different sets of
 * agreed paths. The last test hands a flattened netlist straight to buildNetlist, so no netlist
 * file is involved.
 */
#include <gtest/gtest.h>
#include <yaml-cpp/yaml.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include "compile/CircuitFixture.h"
#include "compile/netlist/NetlistGenerator.h"
#include "core/files/PathText.h"
#include "project/ResourceRepository.h"
#include "project/ResourceService.h"
#include "support/FileEventWatch.h"
#include "support/LogCapture.h"
#include "support/TempDir.h"

namespace {

using namespace circuit_fixture;

// R1 and R2 side by side, pins 0 grounded, pins 1 joined.
Circuit parallelPair() {
    // Both resistors sit at (10, 0), so their pins coincide at (0, 0) and (20, 0). Sharing a
    // position is what connects them here; there is no wire in this circuit.
    Circuit circuit;
    add(circuit, item("Resistor", "R1", 10, 0));
    add(circuit, item("Resistor", "R2", 10, 0));
    add(circuit, item("Ground", "G1", 0, 5));
    return circuit;
}

// Holds one project for each test: a temporary folder as its root and "main" as the top sheet. A
// test must store its circuit under "main", or the generator finds no top circuit.
class NetlistGeneratorTest : public testing::Test {
protected:
    NetlistGeneratorTest() : service(repository) {
        spec.projectUrl = dir.str();
        spec.topSheet = "main";
    }

    std::filesystem::path netlistFile() const { return dir / "tmp/netlist/netlist.yml"; }

    // Passes no list of agreed outside sources, so this helper suits circuits whose sources lie
    // inside the project. Exceptions from the generator pass through to the caller.
    void generate() {
        ostrel_test::LogCapture quiet(ostrel::PEEK);
        ostrel_algo::generateNetlist(spec, service);
    }

    // ADD_FAILURE does not throw, so the file check below runs in either case. That check means
    // something only while no earlier generate() in the same test has succeeded. An exception of
    // another type leaves the helper and fails the test.
    void expectIncorrect() {
        try {
            generate();
            ADD_FAILURE() << "no error";
        } catch (const std::runtime_error& error) {
            EXPECT_STREQ(error.what(), "Incorrect circuit.");
        }
        EXPECT_FALSE(std::filesystem::exists(netlistFile()));
    }

    // Members are built in this order: dir exists before the constructor body reads its path, and
    // repository before the service that is constructed from it.
    ostrel_test::TempDir dir;
    ResourceRepository repository;
    ResourceService service;
    ProjectSpec spec;
};

TEST_F(NetlistGeneratorTest, CorrectCircuitIsWrittenWithItsNetsAndComponents) {
    Circuit main = parallelPair();
    add(main, wire("W1", 20, 0, 20, 10)); // pins 1 and a wire end
    // The spec gets its own const copy, so later changes to main would not reach the generator.
    spec.circuits["main"] = std::make_shared<const Circuit>(main);
    generate();

    const YAML::Node file = YAML::LoadFile(netlistFile().string());
    const YAML::Node r1 = file["components"]["R1"];
    EXPECT_EQ(r1["type"].as<std::string>(), "Resistor");
    ASSERT_EQ(r1["pins"].size(), 2u);
    EXPECT_EQ(r1["pins"][1]["number"].as<int>(), 1);
    EXPECT_EQ(r1["pins"][1]["owner_name"].as<std::string>(), "R1");
    EXPECT_EQ(r1["attributes"]["Resistance"].as<std::string>(), "1.0");
    // On a const YAML node, looking up an absent key gives an undefined node that tests as false,
    // so these lines check absence without adding the key.
    EXPECT_FALSE(r1["attributes"]["Name"]);
    EXPECT_FALSE(file["components"]["W1"]);
    EXPECT_FALSE(file["components"]["G1"]);

    const YAML::Node nets = file["nets"];
    // Pins 0 of both resistors form GND; pins 1, together with the end of W1, form the other net.
    ASSERT_EQ(nets.size(), 2u);
    // Collected in a set so that the order of pins within the net does not matter.
    std::set<std::string> grounded;
    for (const YAML::Node& pin : nets["GND"]) {
        grounded.insert(pin["owner_name"].as<std::string>() + "." + pin["number"].as<std::string>());
    }
    EXPECT_EQ(grounded, (std::set<std::string>{"R1.0", "R2.0"}));
}

// The file as written, byte for byte, against its golden text: key order, quoting and layout included.
TEST_F(NetlistGeneratorTest, WrittenFileMatchesItsGoldenText) {
    Circuit main = parallelPair();
    add(main, wire("W1", 20, 0, 20, 10));
    spec.circuits["main"] = std::make_shared<const Circuit>(main);
    generate();

    std::ifstream written(netlistFile(), std::ios::binary);
    // The extra parentheses around the first argument keep this from being parsed as a function
    // declaration. Binary mode on both streams keeps line endings as they are in the files.
    const std::string text((std::istreambuf_iterator<char>(written)), std::istreambuf_iterator<char>());
    std::ifstream golden(std::string(OSTREL_TEST_DATA_DIR) + "/files/netlist_parallel_pair.yml", std::ios::binary);
    ASSERT_TRUE(golden) << "missing golden file";
    const std::string expected((std::istreambuf_iterator<char>(golden)), std::istreambuf_iterator<char>());
    EXPECT_EQ(text, expected);
}

TEST_F(NetlistGeneratorTest, ErrorsWriteNothing) {
    // R1 has its pins at (0, 0) and (20, 0), far from the ground symbol at (100, 100), so no
    // component is grounded.
    Circuit lone;
    add(lone, item("Resistor", "R1", 10, 0));
    add(lone, item("Ground", "G1", 100, 100));
    spec.circuits["main"] = std::make_shared<const Circuit>(lone);
    expectIncorrect();

    spec.circuits.clear(); // no top circuit: an empty one is not grounded
    expectIncorrect();
}

TEST_F(NetlistGeneratorTest, SubSheetComponentsCarryTheirPrefixEverywhere) {
    Circuit main;
    // The sheet item's attribute names the circuit it shows, "sub", while its own name, S1,
    // becomes the prefix: R1 inside it comes out as "S1.R1". The ground is in the sub-sheet too.
    DesignItem shown = item("HierarchicalSheet", "S1", 0, 0);
    shown.attributes["HierarchicalSheet"] = "sub";
    add(main, shown);
    spec.circuits["main"] = std::make_shared<const Circuit>(main);
    spec.circuits["sub"] = std::make_shared<const Circuit>(parallelPair());
    generate();

    const YAML::Node file = YAML::LoadFile(netlistFile().string());
    EXPECT_EQ(file["components"]["S1.R1"]["pins"][0]["owner_name"].as<std::string>(), "S1.R1");
    std::set<std::string> owners;
    // Iterating a YAML map yields key and value pairs; second is the net's list of pins. Both nets
    // are walked, so an owner without the prefix in either of them would show up.
    for (const auto& net : file["nets"]) {
        for (const YAML::Node& pin : net.second) {
            owners.insert(pin["owner_name"].as<std::string>());
        }
    }
    EXPECT_EQ(owners, (std::set<std::string>{"S1.R1", "S1.R2"}));
}

TEST_F(NetlistGeneratorTest, FailsWhenTheFileCannotBeWritten) {
    // With a plain file named "tmp", the folders tmp/netlist cannot be created, whatever
    // permissions the test runs with. The circuit itself is correct, so the failure comes from
    // writing.
    ostrel_test::writeFile(dir / "tmp", "a file where the folder should be");
    spec.circuits["main"] = std::make_shared<const Circuit>(parallelPair());
    EXPECT_THROW(generate(), std::runtime_error);
}

// A circuit file may come from anyone: the sources it names outside the project are listed, and read only as agreed.
TEST_F(NetlistGeneratorTest, SourcesOutsideTheProjectAreListedAndReadOnlyAsAgreed) {
    const ostrel_test::TempDir elsewhere;
    const std::filesystem::path outside = elsewhere.path();
    ostrel_test::writeFile(outside / "secret.v", "// SECRET-4711\nmodule secret;\nendmodule\n");
    ostrel_test::writeFile(outside / "shared.c", "// SHARED-0815\n");
    ostrel_test::writeFile(dir / "blocks" / "inside.v", "module inside;\nendmodule\n");
    // The link's own path is inside the project, but its target is not; U4 below names it.
    std::filesystem::create_symlink(outside / "secret.v", dir / "blocks" / "linked.v");
    // Expected paths are resolved as well, because a temporary folder may itself be reached
    // through a link and the comparisons below are on exact strings.
    const std::string secret = ostrel::path_text::resolvedPath((outside / "secret.v").string());
    const std::string shared = ostrel::path_text::resolvedPath((outside / "shared.c").string());

    Circuit main = parallelPair();
    // Adds a block to main with its pads cleared, so that the blocks, which share one position,
    // take no part in the nets.
    auto block = [&](const std::string& type, const std::string& name, const std::string& file) {
        DesignItem made = item(type, name, 0, 50);
        made.spec.pads.clear();
        made.attributes["FileName"] = file;
        add(main, made);
    };
    block("Block", "U1", "blocks/inside.v");
    // "blocks/../../<elsewhere>/secret.v": out of the project through "..".
    block("Block", "U2", "blocks/../" + outside.lexically_relative(dir.path()).string() + "/secret.v");
    block("CBlock", "U3", shared);
    block("Block", "U4", "blocks/linked.v");
    // In a sub-sheet as well.
    DesignItem sheet = item("HierarchicalSheet", "S1", 0, 80);
    sheet.attributes["HierarchicalSheet"] = "sub";
    add(main, sheet);
    Circuit sub;
    DesignItem deep = item("Block", "U5", 0, 0);
    deep.spec.pads.clear();
    deep.attributes["FileName"] = secret;
    add(sub, deep);
    spec.circuits["main"] = std::make_shared<const Circuit>(main);
    spec.circuits["sub"] = std::make_shared<const Circuit>(sub);

    // Listed from the circuits alone: no source is opened (it may be large, and this runs on the window's thread).
    ostrel_test::FileEventWatch opened({outside, dir / "blocks"}, IN_OPEN);
    // U2, U4 and U5 lead to the same secret.v by three routes, yet it is listed once. The source
    // of U1 is inside the project and does not appear.
    EXPECT_EQ(ostrel_algo::sourcesOutsideProject(spec), (std::vector<std::string>{secret, shared}));
    EXPECT_EQ(opened.taken(), std::vector<std::string>{});

    // Each of them stops the build until agreed to; nothing is written meanwhile.
    for (const std::vector<std::string>& agreed :
         {std::vector<std::string>{}, std::vector<std::string>{secret}, std::vector<std::string>{shared}}) {
        try {
            ostrel_test::LogCapture quiet(ostrel::PEEK);
            ostrel_algo::generateNetlist(spec, service, agreed);
            ADD_FAILURE() << "a source outside the project was read";
        } catch (const ostrel_algo::SourceOutsideProject& refused) {
            EXPECT_TRUE(refused.file() == secret || refused.file() == shared) << refused.file();
            // Agreeing to one file must not cover the other: with only secret agreed, the refusal
            // has to name shared, and the reverse.
            EXPECT_EQ(std::find(agreed.begin(), agreed.end(), refused.file()), agreed.end()) << refused.file();
        }
        EXPECT_FALSE(std::filesystem::exists(netlistFile()));
    }

    {
        ostrel_test::LogCapture quiet(ostrel::PEEK);
        ostrel_algo::generateNetlist(spec, service, {secret, shared});
    }
    // Shows that the watch does notice opened files; without this, the empty result after listing
    // would prove nothing.
    EXPECT_FALSE(opened.taken().empty()) << "the watch saw none of the build's reads";
    const std::string written = ostrel_test::readFile(netlistFile());
    EXPECT_NE(written.find("SECRET-4711"), std::string::npos);
    EXPECT_NE(written.find("SHARED-0815"), std::string::npos);
    EXPECT_NE(written.find("module inside"), std::string::npos);
}

TEST(NetlistRecordTest, BlocksCarryTheirSourceAndNetsWithoutPinsStay) {
    ostrel_test::TempDir dir;
    ostrel_test::writeFile(dir / "blocks/adder.v", "module adder(\n  input a\n);\nendmodule\n");
    ostrel_algo::IntermediateNetlist flattened;
    DesignItem block = item("Block", "S1.U1", 0, 0);
    block.attributes["FileName"] = "blocks/adder.v";
    block.spec.pads = {{-32, 0, PIN_INPUT_32, "a"}, {32, 0, PIN_ANALOG, "y"}};
    flattened.items.emplace_back(block);
    // A net held together by a label alone has no component pin. It must still appear in the
    // netlist, with an empty pin list.
    ostrel_algo::IntermediateNet labelsOnly;
    labelsOnly.labelPads.push_back({"L1", "X", 0, PIN_CONNECTION, 0, 0, false});
    flattened.nets["X"] = labelsOnly;
    ostrel_algo::IntermediateNet withPins;
    withPins.componentPads.push_back({"S1.U1", "", 1, PIN_ANALOG, 0, 0, true});
    // Y has one component pad and one wire pad; just the component pad becomes a pin, hence the
    // size of 1 below.
    withPins.wirePads.push_back({"W1", "", 0, PIN_WIRE_END, 0, 0, false});
    flattened.nets["Y"] = withPins;

    const Netlist netlist = ostrel_algo::buildNetlist(flattened, dir.str());
    ASSERT_EQ(netlist.components.size(), 1u);
    const NetlistComponent& component = netlist.components[0];
    EXPECT_EQ(component.type, "Block");
    EXPECT_EQ(component.name, "S1.U1");
    // The source text is added under "Content" unchanged, line breaks included, and the path in
    // "FileName" stays relative to the project folder passed in.
    EXPECT_EQ(component.attributes.at("Content"), "module adder(\n  input a\n);\nendmodule\n");
    EXPECT_EQ(component.attributes.at("FileName"), "blocks/adder.v");
    EXPECT_EQ(component.attributes.count("Name"), 0u);
    ASSERT_EQ(component.pins.size(), 2u);
    EXPECT_EQ(component.pins[0].pin_type, PIN_INPUT_32);
    EXPECT_EQ(component.pins[1].owner_name, "S1.U1");

    EXPECT_TRUE(netlist.nets.at("X").empty());
    ASSERT_EQ(netlist.nets.at("Y").size(), 1u);
    EXPECT_EQ(netlist.nets.at("Y")[0].owner_name, "S1.U1");
    EXPECT_EQ(netlist.nets.at("Y")[0].number, 1);

    // A source that cannot be read stops the netlist.
    flattened.items[0].attributes["FileName"] = "blocks/missing.v";
    EXPECT_THROW(ostrel_algo::buildNetlist(flattened, dir.str()), std::runtime_error);
}

} // namespace
