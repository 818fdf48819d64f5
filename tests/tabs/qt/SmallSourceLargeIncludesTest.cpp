// A circuit whose C block has a source of a few lines that includes four large generated headers is shown: the
// window keeps answering while the source is read, the block says that it is being read meanwhile, and it gets its
// pins once read.
#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/tabs/ResourceTabController.h"
#include "editor/qt/CircuitGraphics.h"
#include "editor/qt/painters/BlockPainter.h"
#include "model/files/designs/StudioCircuitSerializer.h"
#include "model/resources/Circuit.h"
#include "support/AppCoreHarness.h"
#include "support/TempDir.h"
#include "tabs/qt/CircuitTabOnScreen.h"
#include "tabs/qt/WindowTicks.h"

namespace small_source_large_includes_test {

namespace fs = std::filesystem;

constexpr std::chrono::milliseconds kWindowBound{250};
constexpr int kHeaders = 4;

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

class SmallSourceLargeIncludesTest : public testing::Test, public circuit_tab_test::CircuitTabOnScreen {
protected:
    void SetUp() override {
        std::vector<std::pair<std::string, std::string>> files;
        std::string source;
        for (int i = 1; i <= kHeaders; ++i) {
            const std::string header = "generated" + std::to_string(i) + ".h";
            files.emplace_back("blocks/" + header, generatedHeader(i));
            source += "#include \"" + header + "\"\n";
        }
        source += "typedef enum { SPEED, LOAD } AnalogInputs;\n";
        ASSERT_LT(source.size(), 200u);
        files.emplace_back("blocks/ports.c", source);

        Circuit main;
        DesignItem block = *core.circuitFactory.createItem("CBlock");
        block.attributes["Name"] = "B1";
        block.attributes["FileName"] = "blocks/ports.c";
        main.items["B1"] = block;
        const std::vector<char> bytes = StudioCircuitSerializer().serialize(main);
        files.emplace_back("circuit/main.yml", std::string(bytes.begin(), bytes.end()));
        core.writeProject("demo", files);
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
};

TEST_F(SmallSourceLargeIncludesTest, TheWindowAnswersWhileTheBlocksIncludesAreReadAndThePinsCome) {
    std::unique_ptr<ResourceDTO> resource = core.projectService.loadResource({"projects", "demo", "circuit", "main"});
    ASSERT_TRUE(resource && resource->resource);
    auto opened = std::make_unique<QtCircuitTab>(
        std::make_unique<ResourceTabController>(core.projectService, core.navigation, core.accessories), &assets,
        std::move(resource), clipboard, &core.accessories, core.circuitFactory);
    // From the first show on: the tab reads nothing as it is made.
    const window_ticks::WindowTicks ticks;
    ASSERT_NO_FATAL_FAILURE(show(std::move(opened)));
    // Looked up each time: the board builds a block's widget again at every edit cycle.
    auto block = [this]() -> const DesignItem& { return tab->getGraphics()->getWidgetByName("B1")->item; };
    std::vector<std::string> messages{block().error};
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            assets.advance(20);
            if (messages.back() != block().error) {
                messages.push_back(block().error);
                shoot("small-source-large-includes-" + std::to_string(messages.size()));
            }
            return block().spec.pads.size() == 2;
        },
        120000));
    const std::chrono::milliseconds longest = ticks.longestGap();
    std::printf("[ window ] longest wait while the block's includes were read: %lld ms\n",
                static_cast<long long>(longest.count()));
    EXPECT_LT(longest, kWindowBound) << "the block's includes were read on the window's thread";
    // Meanwhile the block said that its source was being read; then it has its pins and no message.
    EXPECT_EQ(messages, (std::vector<std::string>{BlockPainter::kReadingSource, ""}));
}

} // namespace small_source_large_includes_test
