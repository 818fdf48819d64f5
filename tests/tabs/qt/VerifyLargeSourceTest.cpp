// Verify fits each block to its source as the board does: from the reading the board holds while the files are
// unchanged, and with a large source not read yet (or a small one that brings in a large header), from a reading made
// beside the window. The user presses Verify
// while such a source is read; the window keeps answering, and the findings, once the source is read, are those a
// check that read every source at once would give.
#include <gtest/gtest.h>

#include <QLabel>
#include <QPointer>
#include <QTest>
#include <QTimer>
#include <QWidget>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "app/tabs/ResourceTabController.h"
#include "editor/modes/CircuitVerification.h"
#include "editor/qt/BlockSourceReadings.h"
#include "editor/qt/CircuitGraphics.h"
#include "model/files/designs/StudioCircuitSerializer.h"
#include "model/resources/Circuit.h"
#include "support/AppCoreHarness.h"
#include "support/TempDir.h"
#include "support/qt/HeldBlockReadingJobs.h"
#include "tabs/circuit/CircuitToolBarButtons.h"
#include "tabs/qt/CircuitTabOnScreen.h"
#include "tabs/qt/circuit/CircuitToolBarController.h"
#include "widgets/qt/tiles/TileColumn.h"

namespace {

namespace fs = std::filesystem;

std::string fileTextOf(const Circuit& circuit) {
    const std::vector<char> bytes = StudioCircuitSerializer().serialize(circuit);
    return std::string(bytes.begin(), bytes.end());
}

// A comment large enough that the source is read beside the window, in front of the ports.
std::string largeSource(const std::string& inputs) {
    return "/*" + std::string(std::size_t{1} << 20, 'c') + "*/\ntypedef enum { " + inputs + " } AnalogInputs;\n";
}

// A source of a few lines that includes a large header, which the block's reading brings in.
std::string smallSourceOverLargeHeader(const std::string& inputs) {
    return "#include \"ports.h\"\ntypedef enum { " + inputs + " } AnalogInputs;\n";
}
std::string largeHeader() {
    return "/*" + std::string(std::size_t{1} << 20, 'c') + "*/\n";
}

// Where the block lies: on the circuit the tab shows, or on the circuit a sheet of it shows; and whether its source
// is large itself or brings in a large header.
struct Case {
    const char* where;
    bool onSheet;
    bool throughHeader = false;
};

void PrintTo(const Case& shown, std::ostream* out) {
    *out << shown.where;
}

class VerifyLargeSourceTest : public testing::TestWithParam<Case>, public circuit_tab_test::CircuitTabOnScreen {
protected:
    void SetUp() override {
        DesignItem block = *core.circuitFactory.createItem("CBlock");
        block.attributes["Name"] = "B1";
        block.attributes["FileName"] = "ports.c";
        Circuit withBlock;
        withBlock.items["B1"] = block;
        Circuit main;
        if (GetParam().onSheet) {
            DesignItem sheet = *core.circuitFactory.createItem("HierarchicalSheet");
            sheet.attributes["Name"] = "S1";
            sheet.attributes["HierarchicalSheet"] = "sub";
            main.items["S1"] = sheet;
        } else {
            main = withBlock;
        }
        project = core.writeProject(
            "demo", {{"circuit/main.yml", fileTextOf(main)}, {"circuit/sub.yml", fileTextOf(withBlock)}});
        if (GetParam().throughHeader) {
            ostrel_test::writeFile(project / "ports.h", largeHeader());
            fs::last_write_time(project / "ports.h", fs::file_time_type::clock::now() - std::chrono::hours(1));
        }
        writeSource(sourceOf("SPEED, LOAD"));
        ASSERT_TRUE(core.openProject("demo"));
    }

    void TearDown() override { tab.reset(); }

    std::unique_ptr<QtCircuitTab> openTab() {
        std::unique_ptr<ResourceDTO> resource =
            core.projectService.loadResource({"projects", "demo", "circuit", "main"});
        EXPECT_TRUE(resource && resource->resource);
        return std::make_unique<QtCircuitTab>(
            std::make_unique<ResourceTabController>(core.projectService, core.navigation, core.accessories, core.saves),
            &assets, std::move(resource), clipboard, &core.accessories, core.circuitFactory);
    }

    std::string sourceOf(const std::string& inputs) const {
        return GetParam().throughHeader ? smallSourceOverLargeHeader(inputs) : largeSource(inputs);
    }

    // A time an hour back, so that the reading is settled and kept.
    void writeSource(const std::string& text) {
        ostrel_test::writeFile(project / "ports.c", text);
        fs::last_write_time(project / "ports.c", fs::file_time_type::clock::now() - std::chrono::hours(1));
    }

    // Opens the tab, lets the board read the source beside the window as it opens, and hands the readings to the
    // test's jobs from then on.
    void openWithSourceRead() {
        ASSERT_NO_FATAL_FAILURE(show(openTab()));
        CircuitGraphics& graphics = *tab->getGraphics();
        if (!GetParam().onSheet) {
            ASSERT_TRUE(
                QTest::qWaitFor([&] { return graphics.getWidgetByName("B1")->item.spec.pads.size() == 2; }, 30000));
        }
        graphics.getBlockReadings().setExecutor(jobs);
    }

    void pressVerify() {
        auto* button = static_cast<QWidget*>(tab->getToolBarController()->item(circuit_toolbar::Verify).getShowable());
        const QPoint at = button->mapTo(root(), button->rect().center());
        ASSERT_TRUE(board_test::pointerTo(root()->mapToGlobal(at)));
        board_test::WindowInput input(root());
        input.move(at);
        QApplication::processEvents();
        input.click(at);
        assets.advance(0);
    }

    std::vector<std::string> tileTexts() {
        std::vector<std::string> texts;
        for (const TileMessage* tile : tab->getTileColumn().tiles) {
            texts.push_back(tile->textLabel->text().toStdString());
        }
        return texts;
    }

    // What a check that reads every source at once gives for the circuit as drawn.
    std::vector<std::string> readAtOnce() {
        std::vector<std::string> texts;
        for (const auto& message : verifyDrawnCircuit(*tab->getGraphics(), *tab->getEditor()->getCachedProjectSpec())) {
            texts.push_back(message.text);
        }
        return texts;
    }

    ostrel_test::AppCoreHarness core;
    fs::path project;
    std::shared_ptr<HeldBlockReadingJobs> jobs = std::make_shared<HeldBlockReadingJobs>();
};

// The source grows by a port after the tab read it, and the user presses Verify: the window answers while the
// source is read again, and the findings then name the new port, as a check that read it at once would.
TEST_P(VerifyLargeSourceTest, TheWindowAnswersWhileVerifyWaitsForTheSourceAndTheFindingsAreTheSame) {
    ASSERT_NO_FATAL_FAILURE(openWithSourceRead());
    writeSource(sourceOf("SPEED, LOAD, TORQUE"));

    ASSERT_NO_FATAL_FAILURE(pressVerify());
    // A timer set now goes off while the reading is still held.
    bool fired = false;
    std::size_t jobsWhenFired = 0;
    std::vector<std::string> tilesWhenFired{"not fired"};
    QTimer::singleShot(0, root(), [&] {
        fired = true;
        jobsWhenFired = jobs->jobs.size();
        tilesWhenFired = tileTexts();
    });
    ASSERT_TRUE(QTest::qWaitFor([&] { return fired; }, 30000));
    EXPECT_EQ(jobsWhenFired, 1u) << "the source was not read beside the window";
    EXPECT_TRUE(tilesWhenFired.empty()) << "the findings came before the source was read";
    EXPECT_EQ(tab->getEditor()->getState().mode, 0);

    jobs->runAll();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !tileTexts().empty(); }, 30000));
    const std::vector<std::string> expected = readAtOnce();
    EXPECT_EQ(tileTexts(), expected);
    EXPECT_EQ(expected.size(), 4u); // the three pins of the block unconnected, and no ground
    EXPECT_TRUE(core.accessories.messages.empty());

    // Unchanged since, Verify waits only for a look at the source's files beside the window, and checks again.
    std::vector<QPointer<TileMessage>> shown(tab->getTileColumn().tiles.begin(), tab->getTileColumn().tiles.end());
    ASSERT_NO_FATAL_FAILURE(pressVerify());
    EXPECT_EQ(jobs->jobs.size(), 1u);
    EXPECT_EQ(tileTexts(), expected);
    jobs->runAll();
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            return tileTexts().size() == expected.size() &&
                   std::all_of(shown.begin(), shown.end(), [](const QPointer<TileMessage>& tile) { return !tile; });
        },
        30000));
    EXPECT_EQ(tileTexts(), expected);
}

// The tab closes while Verify waits for the source: the reading that arrives then reaches nothing.
TEST_P(VerifyLargeSourceTest, AVerifyWhoseTabClosedReachesNothing) {
    ASSERT_NO_FATAL_FAILURE(openWithSourceRead());
    writeSource(sourceOf("SPEED"));
    ASSERT_NO_FATAL_FAILURE(pressVerify());
    ASSERT_EQ(jobs->jobs.size(), 1u);

    tab.reset();
    jobs->runAll();
    QApplication::processEvents();
    EXPECT_TRUE(core.accessories.messages.empty());
}

INSTANTIATE_TEST_SUITE_P(Blocks, VerifyLargeSourceTest,
                         testing::Values(Case{"OnTheCircuit", false}, Case{"OnASheet", true},
                                         Case{"OnTheCircuitThroughAHeader", false, true},
                                         Case{"OnASheetThroughAHeader", true, true}),
                         [](const testing::TestParamInfo<Case>& info) { return std::string(info.param.where); });

} // namespace
