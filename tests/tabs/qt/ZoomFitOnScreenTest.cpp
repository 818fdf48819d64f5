// Circuits of a project are opened in their tabs on screen: the tab's own first fit, and a fit asked for with Control+F
// after the user has wheeled in, show every item whole, large blocks with their pins, names and texts; an empty
// circuit is shown around the origin at zoom 1.
#include <gtest/gtest.h>

#include <QApplication>
#include <QColor>
#include <QGraphicsItem>
#include <QGraphicsScene>
#include <QImage>
#include <QRect>
#include <QTest>
#include <QWindow>

#include <cstdlib>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "app/tabs/ResourceTabController.h"
#include "model/files/designs/StudioCircuitSerializer.h"
#include "model/resources/Circuit.h"
#include "support/AppCoreHarness.h"
#include "support/qt/HeldBlockReadingJobs.h"
#include "tabs/qt/CircuitTabOnScreen.h"

// Named: the unity build puts this file beside others with helpers of the same names.
namespace zoom_fit_on_screen_test {

// A Verilog block of twelve inputs and as many outputs beside the simulator's own ports: a box of 64 by 142 units.
std::string wideModule() {
    std::string ports;
    for (int i = 0; i < 12; ++i) {
        ports += "input [31:0] reference_" + std::to_string(i) + ", output [31:0] command_" + std::to_string(i) + ", ";
    }
    return "module wide(" + ports +
           "input clk, input prop, input phy_clk, input phy_update, input [23:0] dt, input reset);\nendmodule\n";
}

struct Placed {
    std::string name;
    double x;
    double y;
};

struct Case {
    const char* circuit;
    std::vector<Placed> blocks;
};

void PrintTo(const Case& shown, std::ostream* out) {
    *out << shown.circuit;
}

std::vector<Case> cases() {
    return {
        {"one", {{"B1", 0, 0}}},
        {"two", {{"B1", 0, 0}, {"B2", 300, 200}}},
        {"empty", {}},
    };
}

// What the board's viewport shows of its background's colour.
struct Pixels {
    long drawn = 0;   // other than the background
    long onEdges = 0; // of them, in the two outermost rows and columns
};

class ZoomFitOnScreenTest : public testing::TestWithParam<Case>, public circuit_tab_test::CircuitTabOnScreen {
protected:
    void SetUp() override {
        Circuit circuit;
        for (const Placed& placed : GetParam().blocks) {
            DesignItem block = *core.circuitFactory.createItem("Block");
            block.attributes["Name"] = placed.name;
            block.attributes["FileName"] = "blocks/wide.v";
            block.x = placed.x;
            block.y = placed.y;
            circuit.items[placed.name] = block;
        }
        const std::vector<char> bytes = StudioCircuitSerializer().serialize(circuit);
        core.writeProject(
            "demo", {{"blocks/wide.v", wideModule()}, {"circuit/main.yml", std::string(bytes.begin(), bytes.end())}});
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

    // Where every shape of the board lies, in the viewport's pixels.
    std::vector<QRect> shapes() const {
        std::vector<QRect> found;
        for (const QGraphicsItem* shape : view()->scene()->items()) {
            if (shape->isVisible()) {
                found.push_back(view()->mapFromScene(shape->sceneBoundingRect()).boundingRect());
            }
        }
        return found;
    }

    Pixels pixels() const {
        Pixels result;
        const QImage image = view()->viewport()->grab().toImage();
        const QRgb background = view()->scene()->backgroundBrush().color().rgb();
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                if (image.pixel(x, y) != background) {
                    ++result.drawn;
                    const bool edge = x < 2 || y < 2 || x >= image.width() - 2 || y >= image.height() - 2;
                    result.onEdges += edge ? 1 : 0;
                }
            }
        }
        return result;
    }

    // Every shape lies within the viewport, and together they fill a good part of it.
    bool everyItemShownWhole() const {
        const QRect viewport = view()->viewport()->rect();
        QRect all;
        for (const QRect& shape : shapes()) {
            if (!viewport.contains(shape)) {
                return false;
            }
            all |= shape;
        }
        return all.width() * 2 >= viewport.width() || all.height() * 2 >= viewport.height();
    }

    // The design point at the viewport's middle.
    QPointF middle() const {
        const QPointF scene = view()->mapToScene(view()->viewport()->rect().center());
        return scene / tab->getBoard()->getmPx();
    }

    void expectFitted(const std::string& when) {
        SCOPED_TRACE(when);
        if (GetParam().blocks.empty()) {
            EXPECT_EQ(view()->getZoom(), 1.0);
            EXPECT_NEAR(middle().x(), 0.0, 1.0);
            EXPECT_NEAR(middle().y(), 0.0, 1.0);
            return;
        }
        EXPECT_TRUE(everyItemShownWhole());
        const Pixels shown = pixels();
        EXPECT_GT(shown.drawn, 0) << "the board shows nothing";
        EXPECT_EQ(shown.onEdges, 0) << "a drawing reaches the board's edge";
        if (const char* shots = std::getenv("OSTREL_TEST_SHOTS")) {
            view()->viewport()->grab().save(
                QString::fromStdString(std::string(shots) + "/zoom-fit-" + GetParam().circuit + "-" + when + ".png"));
        }
    }

    ostrel_test::AppCoreHarness core;
};

TEST_P(ZoomFitOnScreenTest, TheFirstFitAndControlFShowEveryItemWhole) {
    ASSERT_NO_FATAL_FAILURE(show(openTab()));
    for (const Placed& placed : GetParam().blocks) {
        const WidgetBase* block = tab->getGraphics()->getWidgetByName(placed.name);
        ASSERT_NE(block, nullptr);
        ASSERT_EQ(block->item.error, "");
        ASSERT_EQ(block->item.spec.pads.size(), 24u) << "the block has its pins from its source";
    }
    expectFitted("opened");

    // The user wheels in off the middle, and the items no longer fit.
    const QPoint off = view()->viewport()->rect().center() + QPoint(view()->viewport()->width() / 4, 0);
    for (int notch = 0; notch < 4; ++notch) {
        board_test::wheel(view()->viewport(), off, QPoint(0, 120));
    }
    if (GetParam().blocks.empty()) {
        ASSERT_NE(view()->getZoom(), 1.0);
    } else {
        ASSERT_FALSE(everyItemShownWhole());
    }

    QTest::keyClick(root()->windowHandle(), Qt::Key_F, Qt::ControlModifier);
    ASSERT_TRUE(QTest::qWaitFor(
        [this] { return GetParam().blocks.empty() ? view()->getZoom() == 1.0 : everyItemShownWhole(); }, 10000));
    expectFitted("control-f");
    EXPECT_EQ(tab->getEditor()->getState().mode, 0);
}

// The blocks' sources are read beside the window, and here held back as the tab opens: the first fit waits for them,
// so that it fits the blocks as they are drawn once read, not as they stood bare.
class FirstFitOnScreenTest : public ZoomFitOnScreenTest {};

TEST_P(FirstFitOnScreenTest, TheFirstFitWaitsForTheBlocksSources) {
    auto jobs = std::make_shared<HeldBlockReadingJobs>();
    std::unique_ptr<QtCircuitTab> opened = openTab();
    opened->getGraphics()->getBlockReadings().setExecutor(jobs);
    tab = std::move(opened);
    ASSERT_NO_FATAL_FAILURE(board_test::showWithPointerParked(*root(), QSize(1200, 800)));
    // The board is shown and the clock runs well past the fit's delay while the sources are held.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            assets.advance(20);
            return !tab->isReadingSpec() && !jobs->jobs.empty();
        },
        30000));
    assets.advance(1000);
    QApplication::processEvents();
    EXPECT_EQ(tab->getEditor()->getCurrentController(), nullptr) << "the board was fitted before its blocks were read";

    jobs->runAll();
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            assets.advance(20);
            jobs->runAll(); // the looks that the readings' arrival starts
            return tab->getEditor()->getCurrentController() != nullptr;
        },
        30000));
    QApplication::processEvents();
    ASSERT_TRUE(window_ticks::waitForPicture(*root()));
    for (const Placed& placed : GetParam().blocks) {
        ASSERT_EQ(tab->getGraphics()->getWidgetByName(placed.name)->item.spec.pads.size(), 24u);
    }
    expectFitted("opened-once-read");
}

INSTANTIATE_TEST_SUITE_P(Circuits, ZoomFitOnScreenTest, testing::ValuesIn(cases()),
                         [](const testing::TestParamInfo<Case>& info) { return std::string(info.param.circuit); });

std::vector<Case> casesWithBlocks() {
    std::vector<Case> found;
    for (const Case& each : cases()) {
        if (!each.blocks.empty()) {
            found.push_back(each);
        }
    }
    return found;
}

INSTANTIATE_TEST_SUITE_P(Circuits, FirstFitOnScreenTest, testing::ValuesIn(casesWithBlocks()),
                         [](const testing::TestParamInfo<Case>& info) { return std::string(info.param.circuit); });

} // namespace zoom_fit_on_screen_test
