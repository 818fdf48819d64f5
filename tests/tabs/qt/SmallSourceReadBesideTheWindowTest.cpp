// A circuit is shown whose block names a source that is not there yet. Then the source comes, a few hundred bytes that
// bring in far more than they hold (four large generated headers it includes, or macros that double again and again),
// and the user edits the circuit: the window keeps answering while the source is looked at and read beside it, the
// block says what it knew meanwhile, and it gets its pins once read.
#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "app/tabs/ResourceTabController.h"
#include "editor/qt/CircuitGraphics.h"
#include "editor/qt/painters/BlockPainter.h"
#include "model/catalogue/CircuitItemsSpec.h"
#include "model/files/designs/StudioCircuitSerializer.h"
#include "model/resources/Circuit.h"
#include "support/AppCoreHarness.h"
#include "support/DoublingMacros.h"
#include "support/TempDir.h"
#include "support/qt/WindowTicks.h"
#include "tabs/qt/CircuitTabOnScreen.h"

namespace small_source_read_beside_the_window_test {

namespace fs = std::filesystem;

constexpr std::chrono::milliseconds kWindowBound{250};

// A generated header just below the largest a source may include: macro definitions, the densest text for the
// reader.
std::string generatedHeader(int number) {
    std::string text;
    const std::size_t size = (std::size_t{4} << 20) - 1024;
    text.reserve(size);
    char line[64];
    for (int i = 0;; ++i) {
        const int length = std::snprintf(line, sizeof line, "#define H%d_SIGNAL_%07d %d\n", number, i, i);
        if (text.size() + static_cast<std::size_t>(length) > size) {
            return text;
        }
        text.append(line, static_cast<std::size_t>(length));
    }
}

// A source of a few lines that includes four such headers.
std::vector<std::pair<std::string, std::string>> largeIncludes() {
    std::vector<std::pair<std::string, std::string>> files;
    std::string source;
    for (int i = 1; i <= 4; ++i) {
        const std::string header = "generated" + std::to_string(i) + ".h";
        files.emplace_back(header, generatedHeader(i));
        source += "#include \"" + header + "\"\n";
    }
    files.emplace_back("ports.c", source + "typedef enum { SPEED, LOAD } AnalogInputs;\n");
    return files;
}

struct Case {
    const char* name;
    const char* type;
    const char* source;
    // The source, and the files it includes, beside each other.
    std::function<std::vector<std::pair<std::string, std::string>>()> files;
    std::size_t pins;
};

void PrintTo(const Case& shown, std::ostream* out) {
    *out << shown.name;
}

std::vector<Case> cases() {
    return {
        {"LargeIncludes", "CBlock", "ports.c", largeIncludes, 2},
        {"CMacros", "CBlock", "ports.c",
         [] {
             return std::vector<std::pair<std::string, std::string>>{
                 {"ports.c", doubling_macros::cSource(19, "", true)}};
         },
         3},
        {"VerilogMacros", "Block", "pi.v",
         [] {
             return std::vector<std::pair<std::string, std::string>>{{"pi.v", doubling_macros::verilogSource(20)}};
         },
         2},
    };
}

class SmallSourceReadBesideTheWindowTest : public testing::TestWithParam<Case>,
                                           public circuit_tab_test::CircuitTabOnScreen {
protected:
    void SetUp() override {
        for (const auto& [name, text] : GetParam().files()) {
            if (name == GetParam().source) {
                ASSERT_LT(text.size(), 1000u) << "the source is a few lines";
            }
            written.emplace_back("blocks/" + name, text);
        }
        Circuit main;
        DesignItem block = *core.circuitFactory.createItem(GetParam().type);
        block.attributes["Name"] = "B1";
        block.attributes["FileName"] = std::string("blocks/") + GetParam().source;
        main.items["B1"] = block;
        main.items["G1"] = circuit_tab_test::part(core.circuitFactory, CircuitItemsSpec::Ground, "G1", 300, 0);
        const std::vector<char> bytes = StudioCircuitSerializer().serialize(main);
        project = core.writeProject("demo", {{"circuit/main.yml", std::string(bytes.begin(), bytes.end())}});
        ASSERT_TRUE(core.openProject("demo"));
    }

    void TearDown() override { tab.reset(); }

    // What the window shows, into OSTREL_TEST_SHOTS when it is set.
    void shoot(const std::string& name) const {
        if (const char* shots = std::getenv("OSTREL_TEST_SHOTS")) {
            root()->grab().save(QString::fromStdString(std::string(shots) + "/" + name + ".png"));
        }
    }

    ostrel_test::AppCoreHarness core;
    fs::path project;
    std::vector<std::pair<std::string, std::string>> written;
};

TEST_P(SmallSourceReadBesideTheWindowTest, TheWindowAnswersWhileTheBlocksSourceIsReadAndThePinsCome) {
    std::unique_ptr<ResourceDTO> resource = core.projectService.loadResource({"projects", "demo", "circuit", "main"});
    ASSERT_TRUE(resource && resource->resource);
    ASSERT_NO_FATAL_FAILURE(show(std::make_unique<QtCircuitTab>(
        std::make_unique<ResourceTabController>(core.projectService, core.navigation, core.accessories, core.saves),
        &assets, std::move(resource), clipboard, &core.accessories, core.circuitFactory)));
    // Looked up each time: the board builds a block's widget again at every edit cycle.
    auto block = [this]() -> const DesignItem& { return tab->getGraphics()->getWidgetByName("B1")->item; };
    ASSERT_NE(block().error.find("No such file"), std::string::npos) << block().error;

    // The files come, as another program writes them, their times in the past so that a reading of them is kept.
    for (const auto& [name, text] : written) {
        ostrel_test::writeFile(project / name, text);
        fs::last_write_time(project / name, fs::file_time_type::clock::now() - std::chrono::hours(1));
    }
    const window_ticks::WindowTicks ticks;
    // The user deletes the ground: the board is built again, and the block looks at its source.
    ASSERT_NO_FATAL_FAILURE(click(windowPointOf("G1")));
    QTest::keyClick(root()->windowHandle(), Qt::Key_Delete);
    assets.advance(0);
    ASSERT_EQ(tab->getGraphics()->getWidgetByName("G1"), nullptr);
    std::vector<std::string> messages{block().error};
    shoot("small-source-" + std::string(GetParam().name) + "-1");
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            assets.advance(20);
            if (messages.back() != block().error) {
                messages.push_back(block().error);
                shoot("small-source-" + std::string(GetParam().name) + "-" + std::to_string(messages.size()));
            }
            return block().spec.pads.size() == GetParam().pins;
        },
        120000))
        << block().error;
    const std::chrono::milliseconds longest = ticks.longestGap();
    std::printf("[ window ] longest wait while the block's source was read: %lld ms, of which it ran %lld ms\n",
                static_cast<long long>(longest.count()), static_cast<long long>(ticks.longestGapRunning().count()));
    EXPECT_LT(longest, kWindowBound) << "the block's source was read on the window's thread";
    // Meanwhile the block said what it last knew of its source, or that it was being read; then it has its pins and
    // no message.
    EXPECT_EQ(messages.back(), "");
    for (std::size_t i = 0; i + 1 < messages.size(); ++i) {
        EXPECT_TRUE(messages[i] == BlockPainter::kReadingSource ||
                    messages[i].find("No such file") != std::string::npos)
            << messages[i];
    }
}

INSTANTIATE_TEST_SUITE_P(Sources, SmallSourceReadBesideTheWindowTest, testing::ValuesIn(cases()),
                         [](const testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

} // namespace small_source_read_beside_the_window_test
