#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QGraphicsRectItem>
#include <QPen>
#include <QTest>

#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "../EditorFakes.h"
#include "PainterFixture.h"
#include "editor/DesignClipboard.h"
#include "editor/DesignEditor.h"
#include "editor/modes/MoveEditorController.h"
#include "editor/qt/BlockSourceReadings.h"
#include "editor/qt/CircuitGraphics.h"
#include "editor/qt/DesignBoardCanvas.h"
#include "editor/qt/painters/BlockPainter.h"
#include "editor/qt/painters/CanvasWidgetPainter.h"
#include "model/catalogue/CircuitItemsSpec.h"
#include "model/sources/c/CPortParser.h"
#include "support/DoublingMacros.h"
#include "support/TempDir.h"
#include "support/qt/HeldBlockReadingJobs.h"

using editor_test::RecordingResources;
using painter_test::color;
using painter_test::theme;

namespace fs = std::filesystem;

namespace {

// A comment large enough that the source is read in the background, in front of the text.
std::string large(const std::string& text) {
    return "/*" + std::string(std::size_t{1} << 20, 'c') + "*/\n" + text;
}

// Each kind of block over a source of a few lines and over a large one, and the source as it is rewritten.
struct BlockCase {
    const char* kind;
    const char* file;
    std::string source;
    std::string rewritten;
};

std::vector<BlockCase> blockCases() {
    const std::string reserved = "input clk, input prop, input phy_clk, input phy_update, input [23:0] dt, input reset";
    const std::string cPorts = "typedef enum { SPEED, LOAD } AnalogInputs;\ntypedef enum { LED } DigitalOutputs;\n";
    const std::string cRewritten =
        "typedef enum { SPEED } AnalogInputs;\ntypedef enum { LED, FAN, PUMP } DigitalOutputs;\n";
    const std::string vPorts = "module pi(input [31:0] error, output [31:0] command, " + reserved + ");\nendmodule\n";
    const std::string vRewritten =
        "module pi(input [31:0] error, input hold, input [31:0] gain, output [31:0] command, " + reserved +
        ");\nendmodule\n";
    return {
        {"CBlock", "small.c", cPorts, cRewritten},
        {"CBlock", "ports.c", large(cPorts), large(cRewritten)},
        {"Block", "small.v", vPorts, vRewritten},
        {"Block", "pi.v", large(vPorts), large(vRewritten)},
    };
}

// The circuit tab's editor stack without the tab, over a project folder that holds the block sources: the real
// canvas, graphics, move mode and circuit editor, the block readings' jobs held by the test.
class BlockSourceReadingsTest : public testing::Test {
protected:
    BlockSourceReadingsTest() {
        resources.spec.projectUrl = project.str();
        controllers = {{0, &move}};
        editor = std::make_unique<CircuitEditor>(std::make_shared<Circuit>(), controllers, *graphics, factory,
                                                 resources, theme());
        graphics->getBlockReadings().setExecutor(jobs);
    }

    // Writes a source with a time an hour back, so that its reading is settled and kept.
    void writeSource(const std::string& name, const std::string& text) {
        ostrel_test::writeFile(project / name, text);
        fs::last_write_time(project / name, fs::file_time_type::clock::now() - std::chrono::hours(1));
    }

    // Opens a circuit of one block over the source, as the tab does: every widget built for the project.
    void openBlock(const std::string& kind, const std::string& file) {
        DesignItem block = *factory.createItem(kind);
        block.attributes["Name"] = "B1";
        block.attributes["FileName"] = file;
        auto circuit = std::make_shared<Circuit>();
        circuit->path = ResourcePath({"projects", "demo", "circuit", "main"}, "/demo/circuit/main.yml", "yml");
        circuit->items["B1"] = block;
        editor->updateDesign(circuit, false);
    }
    // The edit cycle, as after any edit: every block built again.
    void edit() { editor->graphicsUpdated(); }

    WidgetBase& block() {
        WidgetBase* widget = graphics->getWidgetByName("B1");
        EXPECT_NE(widget, nullptr);
        return *widget;
    }
    // What a synchronous read of the block's source gives, as every other reader of circuits gets it.
    DesignItem readAtOnce(const std::string& kind, const std::string& file) {
        DesignItem item = *factory.createItem(kind);
        item.attributes["FileName"] = file;
        factory.updateItemSpec(item, resources.spec);
        return item;
    }
    static std::vector<std::string> pins(const DesignItem& item) {
        std::vector<std::string> names;
        for (const DesignItemPad& pad : item.spec.pads) {
            names.push_back(pad.name);
        }
        return names;
    }
    // Whether the block shows what a synchronous read gives: its pins where they would be, its size and its error.
    bool showsAsRead(const std::string& kind, const std::string& file) {
        const DesignItem expected = readAtOnce(kind, file);
        const DesignItem& shown = block().item;
        return shown.error == expected.error && shown.spec.pads == expected.spec.pads &&
               shown.spec.width == expected.spec.width && shown.spec.height == expected.spec.height;
    }
    BlockSource sourceOf(const std::string& kind, const std::string& file) const {
        return BlockSource{kind == "CBlock" ? ostrel::BlockLanguage::C : ostrel::BlockLanguage::Verilog,
                           (project / file).string(), project.str()};
    }
    std::string tip() {
        const auto& painter = dynamic_cast<const CanvasWidgetPainter&>(*block().painter);
        return painter.getBoundary()->toolTip().toStdString();
    }

    ostrel_test::TempDir project;
    CircuitItemsSpec catalogue;
    CircuitItemFactory factory{&catalogue};
    DesignBoardCanvas canvas{theme(), static_cast<double>(theme().getmPx())};
    double gridStep = 1.0;
    ostrel_test::ScriptedAccessoryBuilder builder;
    std::unique_ptr<CircuitGraphics> graphics =
        std::make_unique<CircuitGraphics>(canvas, &gridStep, theme(), builder, factory);
    RecordingResources resources;
    DesignClipboard clipboard;
    MoveEditorController move{*graphics, clipboard, builder};
    std::map<int, DesignEditorController*> controllers;
    std::unique_ptr<CircuitEditor> editor;
    std::shared_ptr<HeldBlockReadingJobs> jobs = std::make_shared<HeldBlockReadingJobs>();
};

} // namespace

// The window neither reads a block's source nor looks at its files, however small: a job beside it does both.
TEST_F(BlockSourceReadingsTest, ASourceIsReadBesideTheWindowKeptAndReadAgainWhenItChanges) {
    for (const BlockCase& each : blockCases()) {
        SCOPED_TRACE(each.file);
        writeSource(each.file, each.source);
        const std::size_t before = jobs->started();

        // Opened: the block says its source is being read, without pins, and the window goes on.
        openBlock(each.kind, each.file);
        EXPECT_EQ(jobs->started(), before + 1);
        EXPECT_EQ(block().item.error, BlockPainter::kReadingSource);
        EXPECT_TRUE(block().item.spec.pads.empty());
        EXPECT_EQ(tip(), BlockPainter::kReadingSource);
        // Once the reading is there, the block has the pins a synchronous read gives, and markers at them.
        jobs->runAll();
        QTRY_VERIFY(showsAsRead(each.kind, each.file));
        EXPECT_FALSE(pins(block().item).empty());
        EXPECT_TRUE(block().item.error.empty());
        EXPECT_EQ(graphics->getNodes().size(), block().item.spec.pads.size());

        // Edited again without a change to the file: the kept reading at once, and a look at its files beside the
        // window that finds them unchanged and keeps it.
        BlockSourceReadings& readings = graphics->getBlockReadings();
        const BlockSource source = sourceOf(each.kind, each.file);
        edit();
        EXPECT_TRUE(showsAsRead(each.kind, each.file));
        EXPECT_EQ(jobs->started(), before + 2);
        // One look at a source at a time.
        const BlockSourceReadings::Reading kept = readings.readingFor(source);
        EXPECT_EQ(jobs->started(), before + 2);
        jobs->runAll();
        QTRY_VERIFY(!readings.isReading(source));
        EXPECT_EQ(readings.readingFor(source), kept);
        jobs->runAll();
        QTRY_VERIFY(!readings.isReading(source));

        // The file rewritten: the old pins until the look beside the window has read it again, then the new ones.
        const std::vector<std::string> old = pins(block().item);
        writeSource(each.file, each.rewritten);
        edit();
        EXPECT_EQ(pins(block().item), old);
        EXPECT_EQ(jobs->jobs.size(), 1u);
        jobs->runAll();
        QTRY_VERIFY(showsAsRead(each.kind, each.file));
        EXPECT_NE(pins(block().item), old);
    }
}

TEST_F(BlockSourceReadingsTest, WhatKeepsALargeSourceFromGivingPinsArrivesAsTheBlocksMessage) {
    const std::string reserved = "input clk, input prop, input phy_clk, input phy_update, input [23:0] dt, input reset";
    struct Refusal {
        const char* kind;
        const char* file;
        std::string source;
        // Done to the file after the job started and before it runs.
        std::function<void(const fs::path&)> meanwhile;
        std::string message;
    };
    const std::vector<Refusal> refusals = {
        {"CBlock", "none.c", large(""), nullptr, ostrel::CParser::kNoPortEnumeration},
        {"Block", "few.v", large("module few(input a, output b);\nendmodule\n"), nullptr, "Not enough ports"},
        {"Block", "wide.v", large("module wide(input [63:0] a, " + reserved + ");\nendmodule\n"), nullptr,
         "Ports must be 1 or 32 bit: a"},
        // A pipe put in the source's place is refused unopened, as a synchronous read refuses it.
        {"CBlock", "piped.c", large("typedef enum { SPEED } AnalogInputs;\n"),
         [](const fs::path& file) {
             fs::remove(file);
             ASSERT_EQ(::mkfifo(file.c_str(), 0600), 0);
         },
         "is not a plain file (a pipe); nothing is read from it"},
    };
    for (const Refusal& each : refusals) {
        SCOPED_TRACE(each.file);
        writeSource(each.file, each.source);
        openBlock(each.kind, each.file);
        ASSERT_EQ(block().item.error, BlockPainter::kReadingSource);
        if (each.meanwhile) {
            each.meanwhile(project / each.file);
        }
        jobs->runAll();
        QTRY_VERIFY(block().item.error != BlockPainter::kReadingSource);
        EXPECT_NE(block().item.error.find(each.message), std::string::npos) << block().item.error;
        EXPECT_TRUE(block().item.spec.pads.empty());
        EXPECT_EQ(tip(), block().item.error);
        EXPECT_TRUE(showsAsRead(each.kind, each.file));
    }
}

// A source that could not be read is read again once it is there.
TEST_F(BlockSourceReadingsTest, ASourceThatComesLaterIsReadOnceItIsThere) {
    for (const BlockCase& each : blockCases()) {
        SCOPED_TRACE(each.file);
        const std::string file = std::string("later_") + each.file;
        openBlock(each.kind, file);
        jobs->runAll();
        QTRY_VERIFY(block().item.error.find("No such file") != std::string::npos);
        const std::size_t before = jobs->started();

        writeSource(file, each.source);
        edit();
        EXPECT_EQ(jobs->started(), before + 1);
        EXPECT_NE(block().item.error.find("No such file"), std::string::npos) << block().item.error;
        jobs->runAll();
        QTRY_VERIFY(showsAsRead(each.kind, file));
        EXPECT_FALSE(block().item.spec.pads.empty());
    }
}

// Time stamps are coarse: a file written just before it was read may be written again without a new stamp. Its
// reading is shown at once, and made again.
TEST_F(BlockSourceReadingsTest, AReadingOfAFileJustWrittenIsShownAndMadeAgain) {
    const BlockCase each = blockCases().front();
    BlockSourceReadings& readings = graphics->getBlockReadings();
    const BlockSource source = sourceOf(each.kind, each.file);
    ostrel_test::writeFile(project / each.file, each.source);
    openBlock(each.kind, each.file);
    jobs->runAll();
    QTRY_VERIFY(showsAsRead(each.kind, each.file));
    const BlockSourceReadings::Reading first = readings.readingFor(source);

    edit();
    EXPECT_TRUE(showsAsRead(each.kind, each.file));
    jobs->runAll();
    QTRY_VERIFY(!readings.isReading(source));
    EXPECT_TRUE(showsAsRead(each.kind, each.file));
    EXPECT_NE(readings.readingFor(source), first);
}

TEST_F(BlockSourceReadingsTest, ASelectedBlockStaysSelectedWhenItsPinsArrive) {
    const BlockCase each = blockCases().front();
    writeSource(each.file, each.source);
    openBlock(each.kind, each.file);
    move.start({0, 0});
    move.selectWidget("B1");
    const auto& painter = dynamic_cast<const CanvasWidgetPainter&>(*block().painter);
    ASSERT_EQ(painter.getBoundary()->pen().color(), color("circuit_highlight"));

    jobs->runAll();
    QTRY_VERIFY(!block().item.spec.pads.empty());
    EXPECT_EQ(painter.getBoundary()->pen().color(), color("circuit_highlight"));
    EXPECT_TRUE(move.isWidgetSelected("B1"));
}

// Sources of a few lines that bring in far more than they hold, through their includes or their macros, are read
// beside the window as any other: the pins, or the refusal, are those a synchronous read gives.
TEST_F(BlockSourceReadingsTest, ASmallSourceWhoseIncludesOrMacrosBringInMuchGivesWhatASynchronousReadGives) {
    const std::string reserved = "input clk, input prop, input phy_clk, input phy_update, input [23:0] dt, input reset";
    const std::string megabyte = "/*" + std::string(std::size_t{1} << 20, 'c') + "*/\n";
    const std::string kilobyte = "/*" + std::string(std::size_t{1} << 10, 'c') + "*/\n";
    const std::string twentyKilobytes = "/*" + std::string(std::size_t{20} << 10, 'c') + "*/\n";
    std::string unclosedUses;
    for (int i = 0; i < 15000; ++i) {
        unclosedUses += "`M(";
    }
    struct Case {
        const char* what;
        const char* kind;
        const char* file;
        std::string source;
        std::vector<std::pair<std::string, std::string>> headers;
    };
    const std::vector<Case> cases = {
        {"C over a large header",
         "CBlock",
         "big.c",
         "#include \"big.h\"\ntypedef enum { SPEED } AnalogInputs;\n",
         {{"big.h", megabyte}}},
        {"Verilog over a large header",
         "Block",
         "big.v",
         "`include \"big.vh\"\nmodule pi(input [31:0] error, output [31:0] command, " + reserved + ");\nendmodule\n",
         {{"big.vh", megabyte}}},
        {"a small header over a large one",
         "CBlock",
         "nested.c",
         "#include \"outer.h\"\ntypedef enum { SPEED } AnalogInputs;\n",
         {{"outer.h", "#include \"inner.h\"\n"}, {"inner.h", megabyte}}},
        {"a header brought in four times",
         "CBlock",
         "again.c",
         "#include \"notes.h\"\n#include \"notes.h\"\n#include \"notes.h\"\n#include \"notes.h\"\n"
         "typedef enum { SPEED } AnalogInputs;\n",
         {{"notes.h", twentyKilobytes}}},
        {"small headers",
         "CBlock",
         "small.c",
         "#include \"one.h\"\n#include \"two.h\"\ntypedef enum { SPEED, LOAD } AnalogInputs;\n",
         {{"one.h", kilobyte}, {"two.h", kilobyte}}},
        {"C macros that double 19 times", "CBlock", "double19.c", doubling_macros::cSource(19, ""), {}},
        // Macros that a condition evaluates make text as well.
        {"C macros that double 19 times, in a condition too",
         "CBlock",
         "tested19.c",
         doubling_macros::cSource(19, "", true),
         {}},
        // Read beside the window, the reading is refused for them, as a reading at once would be.
        {"C macros that double 20 times", "CBlock", "double20.c", doubling_macros::cSource(20, "x"), {}},
        {"Verilog macros that double 20 times", "Block", "double20.v", doubling_macros::verilogSource(20), {}},
        {"C macros that double 8 times", "CBlock", "double8.c", doubling_macros::cSource(8, "", true), {}},
        {"Verilog macros that double 8 times", "Block", "double8.v", doubling_macros::verilogSource(8), {}},
        // Each use whose arguments are never closed looks through the rest of the text for them.
        {"Verilog macro uses whose arguments are never closed",
         "Block",
         "open.v",
         "`define M(a) a\nmodule pi(input [31:0] error, output [31:0] command, " + reserved + ");\n" + unclosedUses +
             "\nendmodule\n",
         {}},
    };
    for (const Case& each : cases) {
        SCOPED_TRACE(each.what);
        for (const auto& [name, text] : each.headers) {
            writeSource(name, text);
        }
        writeSource(each.file, each.source);
        const std::size_t before = jobs->started();
        openBlock(each.kind, each.file);
        EXPECT_EQ(jobs->started(), before + 1);
        EXPECT_EQ(block().item.error, BlockPainter::kReadingSource);
        EXPECT_TRUE(block().item.spec.pads.empty());
        jobs->runAll();
        QTRY_VERIFY(showsAsRead(each.kind, each.file));
        // Only the refused source's block has a message.
        EXPECT_EQ(block().item.spec.pads.empty(), !block().item.error.empty()) << block().item.error;
    }
    EXPECT_NE(readAtOnce("CBlock", "double20.c").error.find("expand too far"), std::string::npos);
}

// The editor closes while a block's source is read: the job finishes and hands nothing to what has gone.
TEST_F(BlockSourceReadingsTest, AReadingThatEndsAfterTheEditorClosedReachesNothing) {
    const BlockCase each = blockCases().front();
    writeSource(each.file, each.source);
    openBlock(each.kind, each.file);
    ASSERT_EQ(jobs->jobs.size(), 1u);
    editor.reset();
    controllers.clear();
    graphics.reset();
    jobs->runAll();
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(jobs->ran, 1u);
}

// On the toolkit's pool of threads, as the studio reads them.
TEST_F(BlockSourceReadingsTest, APooledReadingGivesThePinsOnTheWindowsThread) {
    graphics->getBlockReadings().setExecutor(std::make_shared<PooledBlockReadingExecutor>());
    for (const BlockCase& each : blockCases()) {
        SCOPED_TRACE(each.kind);
        writeSource(each.file, each.source);
        openBlock(each.kind, each.file);
        // The reading is handed over by the event loop, which has not turned yet.
        EXPECT_EQ(block().item.error, BlockPainter::kReadingSource);
        QTRY_VERIFY_WITH_TIMEOUT(showsAsRead(each.kind, each.file), 60000);
        EXPECT_FALSE(block().item.spec.pads.empty());
    }
}
