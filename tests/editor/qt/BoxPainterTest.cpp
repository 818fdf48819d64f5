#include <gtest/gtest.h>

#include <QApplication>
#include <QCursor>
#include <QGraphicsPathItem>
#include <QGraphicsView>
#include <QImage>
#include <QPainter>
#include <QTest>
#include <QWindow>

#include <algorithm>
#include <string>
#include <vector>

#include "BoardTestSupport.h"
#include "PainterFixture.h"
#include "editor/qt/painters/BlockPainter.h"
#include "editor/qt/painters/HierarchicalSheetPainter.h"
#include "editor/qt/painters/SchematicTextItem.h"
#include "model/items/ItemOrientation.h"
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

// The red texts of a block's message, top to bottom.
std::vector<const QGraphicsPathItem*> messageLines(const BlockPainter& painter) {
    std::vector<const QGraphicsPathItem*> lines;
    for (const QGraphicsPathItem* text : painter.getTextItems()) {
        if (text->brush().color() == color("circuit_red") && !text->path().isEmpty()) {
            lines.push_back(text);
        }
    }
    return lines;
}

std::string withoutSpaces(std::string text) {
    text.erase(std::remove(text.begin(), text.end(), ' '), text.end());
    return text;
}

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
    QGraphicsView view(&scene);
    ASSERT_NO_FATAL_FAILURE(board_test::showWithPointerParked(view, QSize(900, 600)));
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
    // A short error: one line at the centre.
    auto few = block("few.v", "module top(input a);\nendmodule\n");
    ASSERT_EQ(few->error, "Not enough ports");
    auto fewPainter = paintWith<BlockPainter>(*few, kMPx);
    const int fewWidth = painting::textUnits(few->error, kMPx);
    EXPECT_EQ(few->spec.texts[0],
              (DesignItemReprText{static_cast<double>(-(fewWidth / 2)), 0, 0, few->error, "circuit_red"}));
    EXPECT_EQ(messageLines(*fewPainter).size(), 1u);
    fewPainter->erase();

    // A longer one, naming the file: its lines come first, each centred and in red, as many above the centre as below;
    // together they say all of it.
    auto item = block("missing.v", "");
    ASSERT_FALSE(item->error.empty());
    ASSERT_TRUE(item->spec.pads.empty());
    auto painter = paintWith<BlockPainter>(*item, kMPx);
    const std::size_t lines = messageLines(*painter).size();
    ASSERT_GE(lines, 1u);
    std::string said;
    for (std::size_t i = 0; i < lines; ++i) {
        const DesignItemReprText& text = item->spec.texts[i];
        EXPECT_EQ(text.x, -(painting::textUnits(text.text, kMPx) / 2));
        EXPECT_EQ(text.color, "circuit_red");
        const QGraphicsPathItem* error = painter->getTextItems()[i];
        EXPECT_EQ(error->pos(), QPointF(text.x * kMPx, (text.y + 1.5) * kMPx));
        EXPECT_EQ(error->brush().color(), color("circuit_red"));
        EXPECT_EQ(error->path(), painting::textPath(text.text, kMPx));
        said += text.text;
    }
    EXPECT_EQ(withoutSpaces(said), withoutSpaces(item->error));
    EXPECT_NEAR(item->spec.texts[0].y + item->spec.texts[lines - 1].y, 0.0, 1e-9);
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

// A message wider than the block is wrapped within its outline, under its title, whatever the block's turn; one too
// long for the block ends in an ellipsis, and the block's tip holds all of it.
TEST_F(BoxPainterTest, BlockMessageIsWrappedWithinTheBlock) {
    const std::string path = "/home/engineer/drive/ctl/speed_loop.v";
    const std::string longPath =
        "/home/engineer/projects/traction_drive/hardware/controllers/speed_regulator_with_feed_forward_and_limits.v";
    std::string endless;
    for (int i = 0; i < 40; ++i) {
        endless += "the header cannot be read here, ";
    }
    struct Case {
        std::string message;
        bool whole; // all of it fits in the block
    };
    const Case cases[] = {
        {"Failed to open file: " + path, true},
        {"Failed to open file: " + longPath, false},
        {"Width of speed_reference_value not read: the type word_t is not defined in this file", true},
        {"Missing clk signal", true},
        {endless, false},
    };
    for (const Case& c : cases) {
        for (const painter_test::Turn& turn : painter_test::kTurns) {
            SCOPED_TRACE(testing::Message() << turn.name << ": " << c.message.substr(0, 40));
            auto item = block("top.v", "module top(input clk, input prop, input phy_clk, input phy_update, "
                                       "input [23:0] dt, input reset);\nendmodule\n");
            item->error = c.message;
            item->orientation = turn.orientation;
            auto painter = paintWith<BlockPainter>(*item, kMPx);

            const BoxSize box = orientedBoxSize(item->spec, item->orientation);
            const QRectF outline =
                painter->getBoundary()->mapRectToScene(QRectF(-(box.width / 2 - 2) * kMPx, -(box.height / 2 - 2) * kMPx,
                                                              (box.width - 4) * kMPx, (box.height - 4) * kMPx));
            const QRectF title = painter->getTextItems()[messageLines(*painter).size()]->sceneBoundingRect();
            std::string shown;
            for (const QGraphicsPathItem* line : messageLines(*painter)) {
                const QRectF drawn = line->sceneBoundingRect();
                EXPECT_TRUE(outline.contains(drawn)) << "a line of the message reaches out of the block: \""
                                                     << static_cast<const SchematicTextItem*>(line)->getText() << "\"";
                EXPECT_FALSE(drawn.intersects(title)) << "a line of the message lies over the title";
                shown += static_cast<const SchematicTextItem*>(line)->getText();
            }
            const std::string ellipsis = "\xE2\x80\xA6";
            const bool cut = shown.size() >= 3 && shown.substr(shown.size() - 3) == ellipsis;
            // A turned box is narrower: a message an upright one holds may be cut there.
            if (!isVertical(turn.orientation)) {
                EXPECT_EQ(cut, !c.whole);
            } else if (!c.whole) {
                EXPECT_TRUE(cut);
            }
            if (cut) {
                EXPECT_EQ(withoutSpaces(c.message).rfind(withoutSpaces(shown.substr(0, shown.size() - 3)), 0), 0u);
            } else {
                EXPECT_EQ(withoutSpaces(shown), withoutSpaces(c.message));
            }
            EXPECT_EQ(painter->getBoundary()->toolTip().toStdString(), c.message);
            painter->erase();
        }
    }
}

// On the board: nothing red is drawn beside the block, where its neighbour stands.
TEST_F(BoxPainterTest, BlockMessageDrawsNothingOutsideTheBlock) {
    auto item = block("missing_controller_with_a_long_name.v", "");
    ASSERT_FALSE(item->error.empty());
    auto painter = paintWith<BlockPainter>(*item, kMPx);
    const QRectF block = painter->getBoundary()->sceneBoundingRect();
    const QRectF around = block.adjusted(-block.width(), -block.height(), block.width(), block.height());
    QImage image(around.size().toSize(), QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter canvas(&image);
    scene.render(&canvas, QRectF(QPointF(0, 0), around.size()), around);
    canvas.end();
    const QRectF inside = block.translated(-around.topLeft());
    int redInside = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QColor pixel = image.pixelColor(x, y);
            if (pixel.red() > 160 && pixel.green() < 120 && pixel.blue() < 120) {
                ASSERT_TRUE(inside.contains(QPointF(x + 0.5, y + 0.5))) << "red at " << x << ", " << y;
                ++redInside;
            }
        }
    }
    EXPECT_GT(redInside, 0) << "the message is not drawn";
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
