#include <gtest/gtest.h>

#include <QApplication>
#include <QCursor>
#include <QGraphicsPathItem>
#include <QGraphicsView>
#include <QTest>
#include <QWindow>

#include <string>
#include <vector>

#include "BoardTestSupport.h"
#include "PainterFixture.h"
#include "editor/qt/painters/BlockPainter.h"
#include "editor/qt/painters/HierarchicalSheetPainter.h"
#include "support/TempDir.h"

using painter_test::color;
using painter_test::PainterTest;
using painter_test::RecordingWidget;
using painter_test::theme;

namespace {

constexpr double kMPx = 8.0;
const std::string kE = "\xC3\xA9"; // é, two bytes

class BoxPainterTest : public PainterTest {
protected:
    // A sheet of the project's circuit `name` with those pins; the project has no such circuit when `name` is not
    // one of its sheets.
    std::unique_ptr<DesignItem> sheet(const std::string& name, std::vector<std::string> left,
                                      std::vector<std::string> right, const std::string& known = "sub") {
        auto item = make(CircuitItemsSpec::HierarchicalSheet);
        item->attributes["Name"] = "S1";
        item->attributes["HierarchicalSheet"] = name;
        ProjectSpec project;
        project.sheets[known] = CircuitSheet{known, std::move(left), std::move(right), {}};
        project.sheets[name] = project.sheets[known];
        factory.updateItemSpec(*item, project);
        return item;
    }

    std::unique_ptr<DesignItem> block(const std::string& fileName, const std::string& source) {
        if (!source.empty()) {
            ostrel_test::writeFile(folder / fileName, source);
        }
        auto item = make(CircuitItemsSpec::Block);
        item->attributes["Name"] = "B1";
        item->attributes["FileName"] = fileName;
        ProjectSpec project;
        project.projectUrl = folder.str();
        factory.updateItemSpec(*item, project);
        return item;
    }

    std::vector<HierarchicalSheetPainter::HoverablePolygonItem*> corners() const {
        std::vector<HierarchicalSheetPainter::HoverablePolygonItem*> found;
        for (QGraphicsItem* shape : scene.items()) {
            if (auto* corner = dynamic_cast<HierarchicalSheetPainter::HoverablePolygonItem*>(shape)) {
                found.push_back(corner);
            }
        }
        return found;
    }

    ostrel_test::TempDir folder;
};

// Two pins on the left and one on the right give a 64 by 42 box: the outline inset by 2 (cw 30, ch 19) leaves the
// bottom-right corner open for the folded corner, a triangle that closes it.
TEST_F(BoxPainterTest, SheetOutlineStubsAndFoldedCorner) {
    auto item = sheet("sub", {"in1", "in2"}, {"out"});
    ASSERT_EQ(item->spec.width, 64);
    ASSERT_EQ(item->spec.height, 42);
    auto painter = paintWith<HierarchicalSheetPainter>(*item, kMPx);
    const std::vector<DesignItemReprLine> lines = {
        {-30, 19, 25, 19},  {-30, 19, -30, -19}, {-30, -19, 30, -19}, {30, 14, 30, -19},
        {-32, -5, -30, -5}, {-32, 5, -30, 5},    {32, -5, 30, -5},
    };
    EXPECT_EQ(item->spec.lines, lines);
    EXPECT_EQ(painter->getLineItems().size(), lines.size());

    auto* corner = painter->getCorner();
    ASSERT_NE(corner, nullptr);
    EXPECT_EQ(corner->parentItem(), painter->getBoundary());
    EXPECT_EQ(corner->polygon(),
              QPolygonF({QPointF(25 * kMPx, 14 * kMPx), QPointF(25 * kMPx, 19 * kMPx), QPointF(30 * kMPx, 14 * kMPx)}));
    EXPECT_EQ(corner->pen().color(), color("circuit_line"));
    EXPECT_EQ(corner->pen().widthF(), 4);
    EXPECT_EQ(corner->pen().capStyle(), Qt::SquareCap);
    EXPECT_EQ(corner->pen().joinStyle(), Qt::BevelJoin);
    EXPECT_EQ(corner->brush().color(), QColor(Qt::transparent));
    EXPECT_EQ(corner->hoverColor.toStdString(), theme().getColor("highlight")->getRawStr());
    // Drawn above everything else of the sheet.
    EXPECT_EQ(painter->getBoundary()->childItems().last(), corner);

    // Repainting leaves one set of items and one corner.
    const int items = scene.items().size();
    painter->paint();
    painter->paint();
    EXPECT_EQ(scene.items().size(), items);
    EXPECT_EQ(corners().size(), 1u);
    painter->erase();
    EXPECT_TRUE(scene.items().isEmpty());
}

TEST_F(BoxPainterTest, SheetTitleAndPinNamesAreCutAtCharacterBoundaries) {
    struct Case {
        std::string sheetName;
        std::string title;
        std::string titleColor;
    };
    const Case cases[] = {
        {std::string(20, 'a'), std::string(20, 'a'), ""},
        {std::string(21, 'a'), std::string(20, 'a') + "...", ""},
        // 19 bytes and a two-byte letter: the letter does not fit in 20 bytes and is left out whole.
        {std::string(19, 'a') + kE, std::string(19, 'a') + "...", ""},
        {std::string(18, 'a') + kE + "b", std::string(18, 'a') + kE + "...", ""},
        {"", "No Circuit...", "circuit_line_background"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        auto item = sheet(c.sheetName,
                          {"abcdefghijkl", "abcdefghijklm", "\xC3\xB1\xC3\xB1\xC3\xB1\xC3\xB1\xC3\xB1\xC3\xB1\xC3\xB1"},
                          {"out"});
        auto painter = paintWith<HierarchicalSheetPainter>(*item, kMPx);
        const std::vector<DesignItemReprText>& texts = item->spec.texts;
        ASSERT_EQ(texts.size(), 5u);
        const double halfHeight = item->spec.height / 2;
        const int titleWidth = painting::textUnits(c.title, kMPx);
        EXPECT_EQ(texts[0], (DesignItemReprText{static_cast<double>(-(titleWidth / 2)), 6 - halfHeight, 0, c.title,
                                                c.titleColor}));
        EXPECT_EQ(painter->getTextItems()[0]->brush().color(),
                  color(c.titleColor.empty() ? "circuit_line" : c.titleColor));

        // Pin names: left ones 3 units right of their pad, right ones ending 4 units (and the dropped fraction)
        // left of theirs, in the background line colour.
        const std::vector<std::string> names = {"abcdefghijkl", "abcdefghijkl...",
                                                "\xC3\xB1\xC3\xB1\xC3\xB1\xC3\xB1\xC3\xB1\xC3\xB1...", "out"};
        for (std::size_t i = 0; i < names.size(); ++i) {
            SCOPED_TRACE(names[i]);
            const DesignItemPad& pad = item->spec.pads[i];
            const double x = pad.x < 0 ? pad.x + 3 : pad.x - 4 - painting::textUnits(names[i], kMPx);
            EXPECT_EQ(texts[i + 1], (DesignItemReprText{x, pad.y, 0, names[i], "circuit_line_background"}));
            EXPECT_EQ(painter->getTextItems()[i + 1]->pos(), QPointF(x * kMPx, (pad.y + 1.5) * kMPx));
        }
        painter->erase();
    }
}

// Hovering the folded corner fills it; a press on it asks for the sheet's circuit, then counts as a press on the
// sheet.
TEST_F(BoxPainterTest, SheetCornerHoversAndAsksToOpenTheSheet) {
    auto item = sheet("sub", {"in"}, {"out"});
    auto painter = paintWith<HierarchicalSheetPainter>(*item, kMPx);
    RecordingWidget widget;
    painter->setController(&widget);

    // Input goes through the window, with the real pointer parked out of the way: its own crossings would
    // otherwise arrive at their own time and mix hover events into what the test sends.
    ASSERT_TRUE(board_test::parkPointer());
    QGraphicsView view(&scene);
    view.resize(900, 600);
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    auto* corner = painter->getCorner();
    auto inWindow = [&view](QPointF scenePoint) {
        return view.viewport()->mapTo(&view, view.mapFromScene(scenePoint));
    };
    const QPoint inCorner =
        inWindow(corner->mapToScene(corner->polygon().boundingRect().center() + QPointF(-0.5 * kMPx, 0.5 * kMPx)));
    const QPoint inBox = inWindow(QPointF(0, 0));
    QWindow* window = view.windowHandle();
    QTest::mouseMove(window, inBox);
    QTest::mouseMove(window, inCorner);
    EXPECT_EQ(corner->brush().color(), color("highlight"));
    QTest::mouseMove(window, inBox);
    EXPECT_EQ(corner->brush().color(), QColor(Qt::transparent));

    widget.events.clear();
    widget.sources.clear();
    QTest::mousePress(window, Qt::LeftButton, {}, inCorner);
    QTest::mouseRelease(window, Qt::LeftButton, {}, inCorner);
    const std::vector<WidgetEvent> expected = {WidgetEvent::Special, WidgetEvent::LeftPress, WidgetEvent::LeftRelease};
    EXPECT_EQ(widget.events, expected);
    EXPECT_EQ(widget.sources, std::vector<WidgetPainter*>(3, painter.get()));
}

// A Verilog block's ports become stubs and names on its sides; the title is the file's own name.
TEST_F(BoxPainterTest, BlockShowsItsPortsAndItsFileName) {
    auto item =
        block("top.v", "module top(input a, input [31:0] speed_reference_value, output [31:0] y, input clk, "
                       "input prop, input phy_clk, input phy_update, input [23:0] dt, input reset);\nendmodule\n");
    ASSERT_TRUE(item->error.empty()) << item->error;
    ASSERT_EQ(item->spec.pads.size(), 3u);
    auto painter = paintWith<BlockPainter>(*item, kMPx);
    const double cw = item->spec.width / 2 - 2;
    const double ch = item->spec.height / 2 - 2;
    ASSERT_EQ(item->spec.lines.size(), 7u);
    EXPECT_EQ(item->spec.lines[0], (DesignItemReprLine{-cw, ch, cw, ch}));
    EXPECT_EQ(item->spec.lines[3], (DesignItemReprLine{cw, ch, cw, -ch}));
    for (std::size_t i = 0; i < 3; ++i) {
        const DesignItemPad& pad = item->spec.pads[i];
        EXPECT_EQ(item->spec.lines[4 + i],
                  (DesignItemReprLine{pad.x, pad.y, pad.x > 0 ? pad.x - 2 : pad.x + 2, pad.y}));
    }
    const std::vector<DesignItemReprText>& texts = item->spec.texts;
    ASSERT_EQ(texts.size(), 5u);
    // No error: an empty first text, still in red.
    EXPECT_EQ(texts[0], (DesignItemReprText{0, 0, 0, "", "circuit_red"}));
    EXPECT_EQ(texts[1].text, "top.v");
    EXPECT_EQ(texts[1].color, "");
    EXPECT_EQ(texts[1].y, 6 - item->spec.height / 2);
    EXPECT_EQ(texts[2].text, "a");
    EXPECT_EQ(texts[3].text, "speed_refere...");
    EXPECT_EQ(texts[4].text, "y");
    EXPECT_TRUE(corners().empty());
}

TEST_F(BoxPainterTest, BlockShowsTheErrorOfItsSourceInRedAtItsCentre) {
    auto item = block("missing.v", "");
    ASSERT_FALSE(item->error.empty());
    ASSERT_TRUE(item->spec.pads.empty());
    auto painter = paintWith<BlockPainter>(*item, kMPx);
    const int width = painting::textUnits(item->error, kMPx);
    EXPECT_EQ(item->spec.texts[0],
              (DesignItemReprText{static_cast<double>(-(width / 2)), 0, 0, item->error, "circuit_red"}));
    const QGraphicsPathItem* error = painter->getTextItems()[0];
    EXPECT_EQ(error->pos(), QPointF(-(width / 2) * kMPx, 1.5 * kMPx));
    EXPECT_EQ(error->brush().color(), color("circuit_red"));
    EXPECT_EQ(error->path(), painting::textPath(item->error, kMPx));
    // The box is still drawn.
    EXPECT_EQ(item->spec.lines.size(), 4u);

    // Once the source can be read, a repaint shows its pins and no error.
    item = block("missing.v", "module top(input a, input clk, input prop, input phy_clk, input phy_update, "
                              "input [23:0] dt, input reset);\nendmodule\n");
    painter->setItem(item.get());
    painter->paint();
    EXPECT_EQ(item->spec.texts[0].text, "");
    EXPECT_EQ(item->spec.texts.size(), 3u);
}

TEST_F(BoxPainterTest, BlockTitleIsTheFileNameCutToTwentyBytes) {
    struct Case {
        std::string fileName;
        std::string title;
        std::string color;
    };
    const Case cases[] = {
        {"src/control/top.v", "top.v", ""},
        {"/abs/path/pwm.c", "pwm.c", ""},
        {"plain.v", "plain.v", ""},
        {"src/", "...", "circuit_line_background"},
        {"", "...", "circuit_line_background"},
        {"a/" + std::string(21, 'x'), std::string(20, 'x') + "...", ""},
        {"a/" + std::string(19, 'x') + kE + ".v", std::string(19, 'x') + "...", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fileName);
        auto item = make(CircuitItemsSpec::CBlock);
        item->attributes["FileName"] = c.fileName;
        auto painter = paintWith<BlockPainter>(*item, kMPx);
        ASSERT_EQ(item->spec.texts.size(), 2u);
        EXPECT_EQ(item->spec.texts[1].text, c.title);
        EXPECT_EQ(item->spec.texts[1].color, c.color);
        EXPECT_EQ(item->spec.texts[1].x, -(painting::textUnits(c.title, kMPx) / 2));
        painter->erase();
    }
}

} // namespace
