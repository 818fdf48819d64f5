#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <system_error>
#include <vector>

#include "model/ProjectSpec.h"
#include "model/catalogue/CircuitItemsSpec.h"
#include "model/catalogue/MonitorItemsSpec.h"
#include "model/factories/CircuitItemFactory.h"
#include "model/factories/MonitorItemFactory.h"
#include "model/sources/c/CPortParser.h"
#include "support/LogCapture.h"
#include "support/TempDir.h"

namespace {

// The attributes a new item of the kind starts with.
std::unordered_map<std::string, std::string> defaultsOf(const DesignItemSpec& spec) {
    std::unordered_map<std::string, std::string> attributes;
    for (const ItemFieldSpec& field : spec.fieldSpecs) {
        attributes[field.key] = field.defaultValue;
    }
    return attributes;
}

class CircuitFactoryTest : public testing::Test {
protected:
    DesignItem make(const std::string& typeName) {
        auto item = factory.createItem(typeName);
        EXPECT_NE(item, nullptr) << typeName;
        return item ? *item : DesignItem{};
    }

    CircuitItemsSpec catalogue;
    CircuitItemFactory factory{&catalogue};
    ProjectSpec project;
};

} // namespace

TEST_F(CircuitFactoryTest, CreatesEveryKindByIndexAndByNameAlike) {
    ASSERT_EQ(catalogue.specs.size(), CircuitItemsSpec::kindCount);
    for (unsigned int index = 0; index < catalogue.specs.size(); ++index) {
        const DesignItemSpec& entry = catalogue.specs[index];
        const auto byIndex = factory.createItem(index);
        const auto byName = factory.createItem(entry.typeName);
        ASSERT_NE(byIndex, nullptr) << index;
        ASSERT_NE(byName, nullptr) << entry.typeName;
        EXPECT_EQ(*byIndex, *byName) << entry.typeName;
        EXPECT_EQ(byIndex->spec, entry);
        EXPECT_EQ(byIndex->x, 0.0);
        EXPECT_EQ(byIndex->y, 0.0);
        EXPECT_EQ(byIndex->orientation, std::complex<double>(1.0, 0.0));
        EXPECT_EQ(byIndex->attributes, defaultsOf(entry)) << entry.typeName;
        EXPECT_TRUE(byIndex->error.empty());
    }
    // A new resistor has its fields' defaults but no name yet.
    const DesignItem resistor = make("Resistor");
    EXPECT_EQ(resistor.attributes.at("Resistance"), "1.0");
    EXPECT_EQ(resistor.attributes.count("Name"), 1u); // the name field, still empty
    EXPECT_EQ(resistor.attributes.at("Name"), "");
}

TEST_F(CircuitFactoryTest, UnknownKindsGiveNoItem) {
    for (const char* name : {"Resistorx", "resistor", "", "Plot", " Wire"}) {
        EXPECT_EQ(factory.createItem(std::string(name)), nullptr) << name;
    }
    EXPECT_EQ(factory.createItem(static_cast<unsigned int>(CircuitItemsSpec::kindCount)), nullptr);
    EXPECT_EQ(factory.createItem(~0u), nullptr);
    // Asking never adds a kind to the catalogue.
    EXPECT_EQ(catalogue.specsByName.size(), CircuitItemsSpec::kindCount);
}

TEST(MonitorFactory, CreatesEveryKindByIndexAndByNameAlike) {
    const MonitorItemsSpec catalogue;
    MonitorItemFactory factory(&catalogue);
    for (unsigned int index = 0; index < catalogue.specs.size(); ++index) {
        const auto byIndex = factory.createItem(index);
        const auto byName = factory.createItem(catalogue.specs[index].typeName);
        ASSERT_NE(byIndex, nullptr);
        ASSERT_NE(byName, nullptr);
        EXPECT_EQ(*byIndex, *byName);
        EXPECT_EQ(byIndex->spec, catalogue.specs[index]);
        EXPECT_EQ(byIndex->attributes, defaultsOf(catalogue.specs[index]));
    }
    EXPECT_EQ(factory.createItem(std::string("Plot"))->attributes.at("TimeSpan"), "1.0");
    EXPECT_EQ(factory.createItem(std::string("Resistor")), nullptr);
    EXPECT_EQ(factory.createItem(static_cast<unsigned int>(catalogue.specs.size())), nullptr);
}

TEST_F(CircuitFactoryTest, WireTakesItsLengthFromItsAttribute) {
    struct Case {
        const char* length; // null: attribute absent
        double expected;
    };
    for (const Case& c : std::vector<Case>{{"20", 20},
                                           {nullptr, 1},
                                           {"abc", 1},
                                           {"", 1},
                                           {"12abc", 12},
                                           {"0.5", 0.5},
                                           {"nan", 1},
                                           {"-inf", 1},
                                           {"1e999", 1},
                                           {"1e300", 1}, // would reach far beyond the board
                                           {"-2e6", 1},
                                           {"1e6", 1e6}}) {
        DesignItem wire = make("Wire");
        if (c.length != nullptr) {
            wire.attributes["length"] = c.length;
        }
        factory.updateItemSpec(wire, project);
        const double half = c.expected / 2;
        EXPECT_EQ(wire.spec.width, c.expected) << (c.length ? c.length : "absent");
        EXPECT_EQ(wire.spec.height, 0.5);
        EXPECT_EQ(wire.spec.pads,
                  (std::vector<DesignItemPad>{{-half, 0, PIN_WIRE_END, ""}, {half, 0, PIN_WIRE_END, ""}}));
        EXPECT_EQ(wire.spec.lines, (std::vector<DesignItemReprLine>{{-half, 0, half, 0}}));
    }
    // A second update with a new length replaces everything the first made.
    DesignItem wire = make("Wire");
    wire.attributes["length"] = "20";
    factory.updateItemSpec(wire, project);
    wire.attributes["length"] = "4";
    factory.updateItemSpec(wire, project);
    EXPECT_EQ(wire.spec.pads.size(), 2u);
    EXPECT_EQ(wire.spec.pads[1].x, 2.0);
    EXPECT_EQ(wire.spec.lines.size(), 1u);
}

TEST_F(CircuitFactoryTest, LabelsAndPinsLoseOnlyTheirLines) {
    for (const char* kind : {"Label", "HierarchicalPin"}) {
        DesignItem item = make(kind);
        DesignItemSpec expected = item.spec;
        expected.lines.clear();
        factory.updateItemSpec(item, project);
        EXPECT_EQ(item.spec, expected) << kind;
    }
    // Other kinds are left as they are.
    DesignItem resistor = make("Resistor");
    const DesignItem before = resistor;
    factory.updateItemSpec(resistor, project);
    EXPECT_EQ(resistor, before);
}

TEST_F(CircuitFactoryTest, SheetTakesItsPinsFromTheProject) {
    project.sheets["filter"] = CircuitSheet{"filter", {"a", "b", "c"}, {"d"}, {}};
    project.sheets["empty"] = CircuitSheet{"empty", {}, {}, {}};

    DesignItem sheet = make("HierarchicalSheet");
    sheet.attributes["HierarchicalSheet"] = "filter";
    factory.updateItemSpec(sheet, project);
    EXPECT_EQ(sheet.spec.height, 52.0);
    EXPECT_EQ(sheet.spec.width, 64.0);
    EXPECT_TRUE(sheet.spec.lines.empty());
    EXPECT_EQ(sheet.spec.pads, (std::vector<DesignItemPad>{{-32, -10, PIN_CONNECTION, "a"},
                                                           {-32, 0, PIN_CONNECTION, "b"},
                                                           {-32, 10, PIN_CONNECTION, "c"},
                                                           {32, -10, PIN_CONNECTION, "d"}}));

    // A sheet the project lacks: one row, no pins.
    sheet.attributes["HierarchicalSheet"] = "gone";
    factory.updateItemSpec(sheet, project);
    EXPECT_EQ(sheet.spec.height, 32.0);
    EXPECT_TRUE(sheet.spec.pads.empty());

    // A known sheet without pins keeps the height it had.
    sheet.spec.height = 77.0;
    sheet.attributes["HierarchicalSheet"] = "empty";
    factory.updateItemSpec(sheet, project);
    EXPECT_EQ(sheet.spec.height, 77.0);
    EXPECT_TRUE(sheet.spec.pads.empty());
    EXPECT_EQ(project.sheets.size(), 2u);

    // An item without the attribute gains it, empty, and names no sheet.
    DesignItem bare = make("HierarchicalSheet");
    bare.attributes.erase("HierarchicalSheet");
    factory.updateItemSpec(bare, ProjectSpec{});
    EXPECT_EQ(bare.attributes.at("HierarchicalSheet"), "");
    EXPECT_EQ(bare.spec.height, 32.0);
}

namespace {

// Blocks read their sources from a project folder.
class BlockTest : public CircuitFactoryTest {
protected:
    BlockTest() { project.projectUrl = dir.str(); }

    DesignItem block(const std::string& kind, const std::string& fileName, const std::string& source) {
        ostrel_test::writeFile(dir / fileName, source);
        return blockNamed(kind, fileName);
    }
    DesignItem blockNamed(const std::string& kind, const std::string& fileName) {
        DesignItem item = make(kind);
        item.attributes["FileName"] = fileName;
        // The parsers report unusable sources on standard error or in the log; keep that out of the test output.
        ostrel_test::LogCapture quiet(ostrel::ERROR + 1);
        testing::internal::CaptureStderr();
        factory.updateItemSpec(item, project);
        testing::internal::GetCapturedStderr();
        return item;
    }

    // A module with the given ports in front of the six that the simulator drives.
    static std::string module(const std::string& ports) {
        return "module top(" + ports +
               "input clk, input prop, input phy_clk, input phy_update, input [23:0] dt, input reset);\nendmodule\n";
    }

    ostrel_test::TempDir dir;
};

void expectFailedBox(const DesignItem& item, const std::string& error) {
    EXPECT_EQ(item.error, error);
    EXPECT_EQ(item.spec.width, 64.0);
    EXPECT_EQ(item.spec.height, 32.0);
    EXPECT_TRUE(item.spec.pads.empty());
    EXPECT_TRUE(item.spec.texts.empty());
}

} // namespace

TEST_F(BlockTest, VerilogPortsBecomePinsAndTheLastSixAreReserved) {
    const DesignItem item = block("Block", "top.v", module("input a, input [31:0] b, output [31:0] y, "));
    EXPECT_EQ(item.error, "");
    EXPECT_EQ(item.spec.width, 64.0);
    EXPECT_EQ(item.spec.height, 42.0);
    EXPECT_TRUE(item.spec.lines.empty());
    EXPECT_EQ(item.spec.pads,
              (std::vector<DesignItemPad>{
                  {-32, -5, PIN_DIGITAL_INPUT, "a"}, {-32, 5, PIN_INPUT_32, "b"}, {32, -5, PIN_ANALOG, "y"}}));

    const DesignItem reservedOnly = block("Block", "bare.v", module(""));
    EXPECT_EQ(reservedOnly.error, "");
    EXPECT_EQ(reservedOnly.spec.height, 32.0);
    EXPECT_TRUE(reservedOnly.spec.pads.empty());

    // The fuller side sets the height: three outputs against one input.
    const DesignItem outputs = block("Block", "out.v", module("input a, output p, output q, output [31:0] r, "));
    EXPECT_EQ(outputs.spec.height, 52.0);
    EXPECT_EQ(outputs.spec.pads, (std::vector<DesignItemPad>{{-32, -10, PIN_DIGITAL_INPUT, "a"},
                                                             {32, -10, PIN_DIGITAL_OUTPUT, "p"},
                                                             {32, 0, PIN_DIGITAL_OUTPUT, "q"},
                                                             {32, 10, PIN_ANALOG, "r"}}));
}

TEST_F(BlockTest, VerilogDerivationFailures) {
    const std::string six = "input clk, input prop, input phy_clk, input phy_update, input dt, input reset";
    struct Case {
        std::string source;
        std::string error;
    };
    const std::vector<Case> cases = {
        {"module m(input a, inout b, " + six + ");", "Inouts are not allowed"},
        {"module m(input a, input b, input c, input d, input e);", "Not enough ports"},
        {"// no module here\n", "Not enough ports"},
        {"module m(input [7:0] bus, " + six + ");", "Ports must be 1 or 32 bit: bus"},
        {"module m(input [63:0] wide, " + six + ");", "Ports must be 1 or 32 bit: wide"},
        {"module m(input clock, input prop, input phy_clk, input phy_update, input dt, input reset);",
         "Missing clk signal"},
        {"module m(input clk, input propagate, input phy_clk, input phy_update, input dt, input reset);",
         "Missing clk signal"},
        {"module m(input clk, input prop, input phy_clock, input phy_update, input dt, input reset);",
         "Missing clk signal"},
        {"module m(input clk, input prop, input phy_clk, input update, input dt, input reset);", "Missing clk2 signal"},
        // Any other name in the place of dt is refused, whatever its width.
        {"module m(input clk, input prop, input phy_clk, input phy_update, input [23:0] step, input reset);",
         "Missing update signal"},
        {"module m(input clk, input prop, input phy_clk, input phy_update, input step, input reset);",
         "Missing update signal"},
        {"module m(input clk, input prop, input phy_clk, input phy_update, input dt, input rst);",
         "Missing reset signal"},
        // The reserved names are checked before the other ports' widths.
        {"module m(input [7:0] bus, input clk, input prop, input phy_clk, input phy_update, input dt, input rst);",
         "Missing reset signal"},
    };
    for (const Case& c : cases) {
        const DesignItem item = block("Block", "m.v", c.source);
        SCOPED_TRACE(c.source);
        expectFailedBox(item, c.error);
    }
}

TEST_F(BlockTest, WidthsAreEvaluatedAndAWidthNotReadIsTheBlocksMessage) {
    // Widths from a macro, a parameter of a parameter and $clog2 give the pins their kinds.
    const DesignItem read = block("Block", "read.v",
                                  "`define BUS_W 32\n`ifdef NOT_DEFINED\nmodule other(input a);\n`endif\n" +
                                      std::string("module top #(parameter N = 4, M = 1 << N * 2) (") +
                                      "input [`BUS_W-1:0] d, output [$clog2(M)*4-1:0] y, " +
                                      module("").substr(std::string("module top(").size()));
    EXPECT_EQ(read.error, "");
    EXPECT_EQ(read.spec.pads, (std::vector<DesignItemPad>{{-32, 0, PIN_INPUT_32, "d"}, {32, 0, PIN_ANALOG, "y"}}));

    // A width that cannot be evaluated gets no pin of a guessed kind: the block says which port and why.
    expectFailedBox(block("Block", "bus.v", module("input a, input [`BUS_W-1:0] bus, ")),
                    "Width of bus not read: `BUS_W is not defined in this file");
    expectFailedBox(block("Block", "param.v",
                          "module m #(parameter real F = 1.0) (output [F:0] y, input clk, input prop, input phy_clk, "
                          "input phy_update, input dt, input reset);"),
                    "Width of y not read: F: real values are not read");

    // The reserved ports get no pins, so their widths need not be read.
    const DesignItem reserved = block("Block", "reserved.v",
                                      "module m(input a, input clk, input prop, input phy_clk, input phy_update, "
                                      "input [`TIME_W-1:0] dt, input reset);");
    EXPECT_EQ(reserved.error, "");
    EXPECT_EQ(reserved.spec.pads, (std::vector<DesignItemPad>{{-32, 0, PIN_DIGITAL_INPUT, "a"}}));
}

// The header is read as the language reads it: attributes, declarations that share a type, types and macros the
// file defines, and the files it includes beside it. What cannot be read is the block's message, never a guessed pin.
TEST_F(BlockTest, VerilogHeadersAreReadAsTheLanguageSaysOrTheBlockSaysWhy) {
    const DesignItem read =
        block("Block", "read.v",
              "`include \"cfg.vh\"\ntypedef logic [31:0] word_t;\n" +
                  module("(* mark_debug = \"true\" *) input [31:0] a, b, input word_t w, `ifdef WIDE output "
                         "[31:0] y, `else output y, `endif "));
    ostrel_test::writeFile(dir / "cfg.vh", "`define WIDE\n");
    DesignItem withInclude = blockNamed("Block", "read.v");
    EXPECT_EQ(withInclude.error, "");
    EXPECT_EQ(withInclude.spec.pads, (std::vector<DesignItemPad>{{-32, -10, PIN_INPUT_32, "a"},
                                                                 {-32, 0, PIN_INPUT_32, "b"},
                                                                 {-32, 10, PIN_INPUT_32, "w"},
                                                                 {32, -10, PIN_ANALOG, "y"}}));
    // Before cfg.vh was there, the block said what its header depends on.
    expectFailedBox(
        read, "The header depends on `include \"cfg.vh\", which is not read: there is no such file beside the source");
    // The modules an included file holds are those the source uses: the pins are its own module's.
    ostrel_test::writeFile(dir / "sub.v", "module sub(input s);\nendmodule\n");
    const DesignItem own = block("Block", "own.v", "`include \"sub.v\"\n" + module("output q, "));
    EXPECT_EQ(own.error, "");
    EXPECT_EQ(own.spec.pads, (std::vector<DesignItemPad>{{32, 0, PIN_DIGITAL_OUTPUT, "q"}}));

    struct Case {
        std::string source;
        std::string error;
    };
    const std::vector<Case> cases = {
        {"`include \"../outside.vh\"\n" + module("input [`W-1:0] a, "),
         "The header depends on `include \"../outside.vh\", which is not read: it lies outside the project folder"},
        {"module first(input a)\n" + module("input b, "),
         "The header of module first is not read: 'module' stands where ';' should end its header"},
        {module("input word_t a, "), "Width of a not read: its type word_t is not defined in this file"},
        {module("input a b, "), "Width of b not read: its type a is not defined in this file"},
        {module("input [31:0] mem [0:1], "), "Width of mem not read: it is an unpacked array, which is not read"},
        {module("input a, %, "), "The port declaration '%' is not read: '%' stands where the port's name should"},
        {"module top(a, clk, prop, phy_clk, phy_update, dt, reset);\n  input a;\nendmodule\n",
         "The ports of module top are declared in its body, which is not read"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.source);
        expectFailedBox(block("Block", "m.v", c.source), c.error);
    }
}

// Macros pasted to names and used within their own arguments, and the constants of a package, give pins as the
// language reads them.
TEST_F(BlockTest, VerilogMacrosAndPackageConstantsGivePins) {
    const DesignItem item = block("Block", "top.sv",
                                  "`define PFX(x) in_``x\n`define MAX(a, b) ((a) > (b) ? (a) : (b))\n"
                                  "package cfg; parameter W = 32; endpackage\n"
                                  "module top import cfg::*; (input `PFX(a), input `PFX(b), "
                                  "input [`MAX(`MAX(0, 1), 31):0] w, output [cfg::W-1:0] y, output [W-1:0] z, " +
                                      module("").substr(std::string("module top(").size()));
    EXPECT_EQ(item.error, "");
    EXPECT_EQ(item.spec.pads, (std::vector<DesignItemPad>{{-32, -10, PIN_DIGITAL_INPUT, "in_a"},
                                                          {-32, 0, PIN_DIGITAL_INPUT, "in_b"},
                                                          {-32, 10, PIN_INPUT_32, "w"},
                                                          {32, -10, PIN_ANALOG, "y"},
                                                          {32, 0, PIN_ANALOG, "z"}}));
}

// What the language refuses in a header is the block's message, in words that say what is wrong.
TEST_F(BlockTest, WhatTheLanguageRefusesIsTheBlocksMessage) {
    struct Case {
        std::string source;
        std::string error;
    };
    const std::vector<Case> cases = {
        {"`ifdef USE_TOP\n" + module("input a, "), "Line 1: `ifdef is not closed by `endif"},
        {"// guard\n`ifndef TOP_V\n`define TOP_V\n" + module("input a, "), "Line 2: `ifndef is not closed by `endif"},
        {module("input a, ") + "`endif\n", "Line 3: `endif without `ifdef"},
        {module("input a, output a, "), "The port a is declared more than once"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.source);
        expectFailedBox(block("Block", "m.v", c.source), c.error);
    }
}

// An included file that cannot be read refuses the block only where the header may depend on it, and says which.
TEST_F(BlockTest, AnIncludeNotReadIsTheBlocksMessageWhereTheHeaderDependsOnIt) {
    const std::string include = "`include \"defs.vh\"\n";
    const DesignItem stands = block("Block", "m.v", include + module("input [31:0] a, input b, "));
    EXPECT_EQ(stands.error, "");
    EXPECT_EQ(stands.spec.pads,
              (std::vector<DesignItemPad>{{-32, -5, PIN_INPUT_32, "a"}, {-32, 5, PIN_DIGITAL_INPUT, "b"}}));
    const std::string told = "The header depends on `include \"defs.vh\", which is not read: there is no such file "
                             "beside the source";
    expectFailedBox(block("Block", "m.v", include + module("input [`W-1:0] a, ")), told);
    expectFailedBox(block("Block", "m.v", include + module("input word_t a, ")), told);

    // Every `include spends from the budget of included text, found or not: behind too many, even a file that is
    // there is not read.
    ostrel_test::writeFile(dir / "w.vh", "`define W 32\n");
    const auto missing = [](int count) {
        std::string lines;
        for (int i = 0; i < count; ++i) {
            lines += "`include \"missing" + std::to_string(i) + ".vh\"\n";
        }
        return lines + "`include \"w.vh\"\n" + module("input [`W-1:0] a, ");
    };
    expectFailedBox(block("Block", "many.v", missing(1100)),
                    "The header depends on `include \"missing0.vh\", which is not read: there is no such file beside "
                    "the source (and 1100 more included files are not read)");
    const DesignItem few = block("Block", "few.v", missing(100));
    EXPECT_EQ(few.error, "");
    EXPECT_EQ(few.spec.pads, (std::vector<DesignItemPad>{{-32, 0, PIN_INPUT_32, "a"}}));
}

TEST_F(BlockTest, FailureKeepsTheLinesItHadAndAFixedSourceRecovers) {
    // Failing before the pins are laid out leaves the kind's own line.
    DesignItem item =
        block("Block", "late.v", "module m(inout x, " + module("").substr(std::string("module top(").size()));
    EXPECT_EQ(item.error, "Inouts are not allowed");
    EXPECT_EQ(item.spec.lines, catalogue.specs[CircuitItemsSpec::Block].lines);
    ASSERT_FALSE(item.spec.lines.empty());

    ostrel_test::writeFile(dir / "late.v", module("input a, "));
    factory.updateItemSpec(item, project);
    EXPECT_EQ(item.error, "");
    EXPECT_EQ(item.spec.pads, (std::vector<DesignItemPad>{{-32, 0, PIN_DIGITAL_INPUT, "a"}}));
    EXPECT_TRUE(item.spec.lines.empty());
}

TEST_F(BlockTest, SourcesThatCannotBeReadFailWithTheirPath) {
    const std::string missing =
        (dir / "missing.v").string() + ": " + std::make_error_code(std::errc::no_such_file_or_directory).message();
    expectFailedBox(blockNamed("Block", "missing.v"), missing);
    expectFailedBox(blockNamed("CBlock", "missing.v"), missing);

    // An empty file name with no project folder names no file at all.
    DesignItem unnamed = make("Block");
    factory.updateItemSpec(unnamed, ProjectSpec{});
    expectFailedBox(unnamed, "no file is named");

    // A folder, a pipe and an oversized file are not read, and the block says which; a pipe nobody writes would
    // otherwise block for ever.
    std::filesystem::create_directories(dir / "folder.v");
    expectFailedBox(blockNamed("Block", "folder.v"), (dir / "folder.v").string() + " is a folder, not a plain file");
    ASSERT_EQ(::mkfifo((dir / "pipe.v").c_str(), 0600), 0);
    expectFailedBox(blockNamed("Block", "pipe.v"),
                    (dir / "pipe.v").string() + " is not a plain file (a pipe); nothing is read from it");
    expectFailedBox(blockNamed("CBlock", "pipe.v"),
                    (dir / "pipe.v").string() + " is not a plain file (a pipe); nothing is read from it");
    ostrel_test::writeFile(dir / "huge.v", "");
    std::filesystem::resize_file(dir / "huge.v", (std::uintmax_t{16} << 20) + 1);
    expectFailedBox(blockNamed("Block", "huge.v"),
                    (dir / "huge.v").string() + " is larger than 16 MiB; it is not read");
}

TEST_F(BlockTest, AbsoluteFileNamesIgnoreTheProjectFolder) {
    ostrel_test::TempDir elsewhere;
    ostrel_test::writeFile(elsewhere / "abs.v", module("output q, "));
    const DesignItem item = blockNamed("Block", (elsewhere / "abs.v").string());
    EXPECT_EQ(item.error, "");
    EXPECT_EQ(item.spec.pads, (std::vector<DesignItemPad>{{32, 0, PIN_DIGITAL_OUTPUT, "q"}}));
}

TEST_F(BlockTest, CPortsBecomePinsWithoutReservedOnes) {
    const DesignItem item = block("CBlock", "ctl.c",
                                  "typedef enum { VIN, IIN } AnalogInputs;\n"
                                  "typedef enum { GATE } DigitalOutputs;\n");
    EXPECT_EQ(item.error, "");
    EXPECT_EQ(item.spec.width, 64.0);
    EXPECT_EQ(item.spec.height, 42.0);
    EXPECT_TRUE(item.spec.lines.empty());
    EXPECT_EQ(item.spec.pads, (std::vector<DesignItemPad>{{-32, -5, PIN_INPUT_32, "VIN"},
                                                          {-32, 5, PIN_INPUT_32, "IIN"},
                                                          {32, -5, PIN_DIGITAL_OUTPUT, "GATE"}}));

    const DesignItem mixed =
        block("CBlock", "mix.c", "typedef enum { SW } DigitalInputs;\ntypedef enum { V, W, X } AnalogOutputs;");
    EXPECT_EQ(mixed.spec.height, 52.0);
    EXPECT_EQ(mixed.spec.pads, (std::vector<DesignItemPad>{{-32, -10, PIN_DIGITAL_INPUT, "SW"},
                                                           {32, -10, PIN_ANALOG, "V"},
                                                           {32, 0, PIN_ANALOG, "W"},
                                                           {32, 10, PIN_ANALOG, "X"}}));

    // A source without port enumerations is a bare box that says so.
    expectFailedBox(block("CBlock", "none.c", "int main(void) { return 0; }\n"), ostrel::CParser::kNoPortEnumeration);
}

// Ordinary headers: values, tags and further declarators give the pins C declares; what C refuses, or a source
// without a port enumeration, is the block's message.
TEST_F(BlockTest, CPinsOfOrdinaryHeadersOrTheBlocksMessage) {
    struct Case {
        std::string source;
        std::vector<std::string> pins;
        std::string error;
    };
    const std::vector<Case> cases = {
        {"typedef enum { IN0 = 0, IN1 = 1 } AnalogInputs;\n", {"IN0", "IN1"}, ""},
        {"#define BASE 0\ntypedef enum { A = BASE, B = 1 << 2 } AnalogInputs;\n", {"A", "B"}, ""},
        {"typedef enum ain_e { IN1, IN2 } AnalogInputs, *AnalogInputsPtr;\n", {"IN1", "IN2"}, ""},
        {"typedef enum { A, B, A } AnalogInputs;\n", {}, "Line 1: the port A is declared more than once"},
        {"typedef enum { A } DigitalInputs;\ntypedef enum { A } DigitalOutputs;\n",
         {},
         "Line 2: the port A is declared more than once"},
        {"typedef enum { A = 1 + } AnalogInputs;\n",
         {},
         "Line 1: AnalogInputs is not C: the value of A is not a constant expression: '+' has no right operand"},
        {"int main(void) { return 0; }\n", {}, ostrel::CParser::kNoPortEnumeration},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.source);
        const DesignItem item = block("CBlock", "ports.c", c.source);
        if (!c.error.empty()) {
            expectFailedBox(item, c.error);
            continue;
        }
        EXPECT_EQ(item.error, "");
        std::vector<std::string> pins;
        for (const DesignItemPad& pad : item.spec.pads) {
            pins.push_back(pad.name);
        }
        EXPECT_EQ(pins, c.pins);
    }
}

TEST_F(BlockTest, CPinsFollowTheConditionalsAndWhatCannotBeReadIsTheBlocksMessage) {
    // The group the compiler leaves out gives no pins: three pins with USE_WIDE defined in the file, two without.
    const std::string ports = "#ifdef USE_WIDE\ntypedef enum {A, B, C} AnalogInputs;\n#else\n"
                              "typedef enum {A, B} AnalogInputs;\n#endif\n";
    const DesignItem narrow = block("CBlock", "narrow.c", ports);
    EXPECT_EQ(narrow.error, "");
    EXPECT_EQ(narrow.spec.pads,
              (std::vector<DesignItemPad>{{-32, -5, PIN_INPUT_32, "A"}, {-32, 5, PIN_INPUT_32, "B"}}));
    const DesignItem wide = block("CBlock", "wide.c", "#define USE_WIDE\n" + ports);
    EXPECT_EQ(wide.error, "");
    EXPECT_EQ(wide.spec.pads.size(), 3u);

    // Directive lines inside the enumeration, a macro continued over lines among them, give no pins.
    const DesignItem xmacro = block("CBlock", "x.c",
                                    "typedef enum {\n#define PORT(X) \\\n  X,\n  GATE\n#undef PORT\n"
                                    "} DigitalOutputs;\n");
    EXPECT_EQ(xmacro.error, "");
    EXPECT_EQ(xmacro.spec.pads, (std::vector<DesignItemPad>{{32, 0, PIN_DIGITAL_OUTPUT, "GATE"}}));

    // A condition the reader cannot evaluate is the block's message, naming its line; the box has no pins.
    expectFailedBox(block("CBlock", "call.c",
                          "#define AT_LEAST(v) (v)\n\n#if AT_LEAST(2)\ntypedef enum { A } AnalogInputs;\n#endif\n"),
                    "Line 3: cannot evaluate #if: AT_LEAST(...) is not expanded here");
    expectFailedBox(block("CBlock", "open.c", "#ifdef X\ntypedef enum { A } AnalogInputs;\n"),
                    "Line 1: #ifdef without #endif");
    expectFailedBox(block("CBlock", "stray.c", "typedef enum { A } AnalogInputs;\n#endif\n"),
                    "Line 2: #endif without #if");
}

// A C block's pins follow what the compiler reads: the files its source includes beside it, the macros its
// declarations use, the names the language predefines; what the reader cannot know is the block's message.
TEST_F(BlockTest, CPinsFollowIncludedFilesAndMacrosOrTheBlockSaysWhatItCannotKnow) {
    const std::string ports = "#include \"board.h\"\n#ifdef WIDE\ntypedef enum {A, B, C} AnalogInputs;\n#else\n"
                              "typedef enum {A, B} AnalogInputs;\n#endif\n";
    ostrel_test::writeFile(dir / "board.h", "#define WIDE 1\n");
    const DesignItem wide = block("CBlock", "wide.c", ports);
    EXPECT_EQ(wide.error, "");
    EXPECT_EQ(wide.spec.pads,
              (std::vector<DesignItemPad>{
                  {-32, -10, PIN_INPUT_32, "A"}, {-32, 0, PIN_INPUT_32, "B"}, {-32, 10, PIN_INPUT_32, "C"}}));
    // The file is looked for beside the source, also in a folder of the project.
    ostrel_test::writeFile(dir / "blocks/board.h", "#define NARROW 1\n");
    const DesignItem narrow = block("CBlock", "blocks/narrow.c", ports);
    EXPECT_EQ(narrow.error, "");
    EXPECT_EQ(narrow.spec.pads.size(), 2u);

    // Another type's enumeration in front of a port enumeration gives no pins.
    const DesignItem modes =
        block("CBlock", "modes.c", "typedef enum {MODE_A, MODE_B} Mode; typedef enum {IN1, IN2} AnalogInputs;\n");
    EXPECT_EQ(modes.error, "");
    EXPECT_EQ(modes.spec.pads,
              (std::vector<DesignItemPad>{{-32, -5, PIN_INPUT_32, "IN1"}, {-32, 5, PIN_INPUT_32, "IN2"}}));

    // The type's name from a macro.
    const DesignItem named = block("CBlock", "named.c", "#define T AnalogInputs\ntypedef enum {A} T;\n");
    EXPECT_EQ(named.error, "");
    EXPECT_EQ(named.spec.pads, (std::vector<DesignItemPad>{{-32, 0, PIN_INPUT_32, "A"}}));

    // The language's own macros have their values; the compiler's are not known.
    const DesignItem standard = block(
        "CBlock", "standard.c", "#if __STDC_VERSION__ >= 201710L\ntypedef enum { LED } DigitalOutputs;\n#endif\n");
    EXPECT_EQ(standard.spec.pads, (std::vector<DesignItemPad>{{32, 0, PIN_DIGITAL_OUTPUT, "LED"}}));
    expectFailedBox(block("CBlock", "gnu.c", "#ifdef __GNUC__\ntypedef enum { LED } DigitalOutputs;\n#endif\n"),
                    "Line 1: #ifdef depends on __GNUC__, a name reserved to the compiler, whose meaning is not known "
                    "here");

    // A file that is not found, or lies outside the project, is told where the pins depend on it.
    expectFailedBox(block("CBlock", "missing.c", "#include \"none.h\"\n" + ports.substr(ports.find('\n') + 1)),
                    "Line 2: #ifdef depends on WIDE, which #include \"none.h\" (line 1) may define; it is not read: "
                    "there is no such file beside the source");
    ostrel_test::TempDir elsewhere;
    ostrel_test::writeFile(elsewhere / "ports.h", "typedef enum { SECRET } AnalogInputs;\n");
    expectFailedBox(block("CBlock", "outside.c", "#include \"" + (elsewhere / "ports.h").string() + "\"\n"),
                    "Line 1: #include \"" + (elsewhere / "ports.h").string() +
                        "\" is not read (it lies outside the project folder), and no port enumeration is found "
                        "without it");
}
