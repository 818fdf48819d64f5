// A circuit whose block names a large source outside the project, by its full path, is opened: the open reads no
// block source on the window's thread (the board reads it beside the window), the block gets its pins once read,
// and a save of the circuit writes what the file held.
#include <gtest/gtest.h>

#include <QTest>

#include <filesystem>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "app/tabs/ResourceTabController.h"
#include "editor/qt/CircuitGraphics.h"
#include "model/files/designs/StudioCircuitSerializer.h"
#include "model/resources/Circuit.h"
#include "support/AppCoreHarness.h"
#include "support/TempDir.h"
#include "tabs/qt/CircuitTabOnScreen.h"

// Named: the unity build puts this file beside others with helpers of the same names.
namespace open_large_source_test {

namespace fs = std::filesystem;

std::string circuitText(const Circuit& circuit) {
    const std::vector<char> bytes = StudioCircuitSerializer().serialize(circuit);
    return std::string(bytes.begin(), bytes.end());
}

// A comment large enough that the board reads the source beside the window, in front of the ports.
std::string large(const std::string& ports) {
    return "/*" + std::string(std::size_t{1} << 20, 'c') + "*/\n" + ports;
}

struct Case {
    const char* type;
    const char* file;
    std::string source;
    std::size_t pins;
};

void PrintTo(const Case& shown, std::ostream* out) {
    *out << shown.type;
}

std::vector<Case> cases() {
    const std::string reserved = "input clk, input prop, input phy_clk, input phy_update, input [23:0] dt, input reset";
    return {
        {"CBlock", "ports.c", large("typedef enum { SPEED, LOAD } AnalogInputs;\n"), 2},
        {"Block", "pi.v", large("module pi(input [31:0] error, output [31:0] command, " + reserved + ");\nendmodule\n"),
         2},
    };
}

class OpenLargeSourceTest : public testing::TestWithParam<Case>, public circuit_tab_test::CircuitTabOnScreen {
protected:
    void SetUp() override {
        source = outside.path() / GetParam().file;
        ostrel_test::writeFile(source, GetParam().source);
        Circuit main;
        DesignItem block = *core.circuitFactory.createItem(GetParam().type);
        block.attributes["Name"] = "B1";
        block.attributes["FileName"] = source.string();
        main.items["B1"] = block;
        DesignItem wire = *core.circuitFactory.createItem("Wire");
        wire.attributes["Name"] = "W1";
        wire.attributes["length"] = "40.000000";
        wire.x = 200;
        wire.y = 100;
        main.items["W1"] = wire;
        DesignItem label = *core.circuitFactory.createItem("Label");
        label.attributes["Name"] = "SPEED";
        label.x = 180;
        label.y = 100;
        main.items["SPEED"] = label;
        written = circuitText(main);
        project = core.writeProject("demo", {{"circuit/main.yml", written}});
        ASSERT_TRUE(core.openProject("demo"));
    }

    void TearDown() override { tab.reset(); }

    ostrel_test::AppCoreHarness core;
    ostrel_test::TempDir outside;
    fs::path source;
    fs::path project;
    std::string written;
};

TEST_P(OpenLargeSourceTest, TheOpenReadsNoBlockSourceAndTheBlockGetsItsPinsOnceRead) {
    // The studio's open: the circuit file is read, then the tab shows it.
    std::unique_ptr<ResourceDTO> resource = core.projectService.loadResource({"projects", "demo", "circuit", "main"});
    ASSERT_TRUE(resource && resource->resource);
    const auto* opened = dynamic_cast<const Circuit*>(resource->resource.get());
    ASSERT_NE(opened, nullptr);
    // What the open hands over holds the block as the file says, its source not read: the window was not held.
    const DesignItem& unread = opened->items.at("B1");
    EXPECT_TRUE(unread.spec.pads.empty()) << "the open read the block's source on the window's thread";
    EXPECT_EQ(unread.error, "");
    // The reader still fits what needs no file.
    EXPECT_EQ(opened->items.at("W1").spec.pads.size(), 2u);

    ASSERT_NO_FATAL_FAILURE(show(std::make_unique<QtCircuitTab>(
        std::make_unique<ResourceTabController>(core.projectService, core.navigation, core.accessories, core.saves),
        &assets, std::move(resource), clipboard, &core.accessories, core.circuitFactory)));
    CircuitGraphics& graphics = *tab->getGraphics();
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            assets.advance(20);
            return graphics.getWidgetByName("B1")->item.spec.pads.size() == GetParam().pins;
        },
        30000));
    EXPECT_EQ(graphics.getWidgetByName("B1")->item.error, "");

    // Saved as it was opened, the file holds what it held.
    std::optional<bool> saved;
    tab->getEditor()->saveToDisk(tab->getEditor()->getDesign(), [&saved](bool answer) { saved = answer; });
    ASSERT_EQ(saved, std::optional<bool>(true)) << "the looks run where they are asked: the save answers at once";
    EXPECT_EQ(ostrel_test::readFile(project / "circuit" / "main.yml"), written);
    EXPECT_TRUE(core.accessories.messages.empty());
}

INSTANTIATE_TEST_SUITE_P(Blocks, OpenLargeSourceTest, testing::ValuesIn(cases()),
                         [](const testing::TestParamInfo<Case>& info) { return std::string(info.param.type); });

} // namespace open_large_source_test
