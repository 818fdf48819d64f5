/*
 * Tests how MonitorGraphics places dashboard items as frames on a DesignBoardFrame. The first test
 * drives a FrameWidgetPainter by itself to fix the pixel geometry. The others pass factory items
 * to buildWidgetFromItem and look at the widget's painter and at the frames found on the board.
 * The last one also moves a simulated pointer over the shown board and reads what reaches a
 * recording mode, calling settle first so that posted calls have run.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>

#include <memory>
#include <string>
#include <vector>

#include "BoardTestSupport.h"
#include "GraphicsTestSupport.h"
#include "PainterFixture.h"
#include "editor/qt/DashboardParts.h"
#include "editor/qt/DesignBoardFrame.h"
#include "editor/qt/MonitorGraphics.h"
#include "model/catalogue/MonitorItemsSpec.h"
#include "model/factories/MonitorItemFactory.h"
#include "model/resources/Monitor.h"
#include "support/ScriptedAccessoryBuilder.h"

using graphics_test::RecordingMode;
using graphics_test::settle;
using painter_test::theme;

namespace {

// A dashboard item of that size and centre, of a kind the catalogue does not know.
DesignItem boxItem(double width, double height, double x, double y) {
    DesignItem made;
    made.spec.typeName = "Box";
    made.spec.width = width;
    made.spec.height = height;
    made.x = x;
    made.y = y;
    made.attributes["Name"] = "B1";
    return made;
}

// The frames on the board, in stacking order (the last is on top).
std::vector<FrameWidgetBoundary*> framesOf(DesignBoardFrame& board) {
    std::vector<FrameWidgetBoundary*> frames;
    // QWidget keeps its children in stacking order and raise() moves a child to the end, so back()
    // of the result is the topmost frame. The scroll area has other children as well; the object
    // name picks out the frames and is what the unchecked cast relies on.
    for (QObject* child : board.getScrollArea()->children()) {
        if (auto* frame = qobject_cast<QWidget*>(child); frame && frame->objectName() == "FrameWidgetBoundary") {
            frames.push_back(static_cast<FrameWidgetBoundary*>(frame));
        }
    }
    return frames;
}

class MonitorGraphicsTest : public testing::Test {
protected:
    DesignItem widgetItem(MonitorItemsSpec::ID kind, const std::string& name, double x, double y) {
        DesignItem made = *factory.createItem(static_cast<unsigned>(kind));
        made.attributes["Name"] = name;
        made.x = x;
        made.y = y;
        return made;
    }

    MonitorItemsSpec catalogue;
    MonitorItemFactory factory{&catalogue};
    DesignBoardFrame board{theme(), static_cast<double>(theme().getmPx())};
    double gridStep = 1.0;
    ostrel_test::ScriptedAccessoryBuilder builder;
    // Declared last so that it is built after the board, grid step, builder and factory it is
    // given, and destroyed before them.
    std::unique_ptr<MonitorGraphics> graphics =
        std::make_unique<MonitorGraphics>(board, &gridStep, theme(), builder, factory);
};

TEST_F(MonitorGraphicsTest, FramesArePlacedByTheirCentreAndSizedInWholePixels) {
    struct Case {
        DesignItem item;
        double mPx;
        QRect frame;
    };
    // Sizes and corners are cut toward zero, each from the exact value. In the second row the
    // width 3 * 7.5 = 22.5 becomes 22 and the left edge 75 - 11.25 = 63.75 becomes 63; half of the
    // cut width would give 64. In the third the left edge -10.4 - 16 = -26.4 becomes -26, where
    // rounding down would give -27.
    const std::vector<Case> cases = {
        {boxItem(10, 6, 20, 10), 8.0, QRect(120, 56, 80, 48)},
        {boxItem(3, 4, 10, 10), 7.5, QRect(63, 60, 22, 30)},
        {boxItem(4, 2, -1.3, 0), 8.0, QRect(-26, -8, 32, 16)},
    };
    for (Case c : cases) {
        FrameWidgetPainter painter(board, theme(), c.mPx);
        painter.setItem(&c.item);
        painter.paint();
        painter.paint(); // a second paint replaces the first frame
        ASSERT_EQ(framesOf(board).size(), 1u);
        EXPECT_EQ(painter.getBoundary()->geometry(), c.frame) << c.mPx;
        EXPECT_EQ(painter.getContent()->size(), c.frame.size());
        EXPECT_EQ(painter.getContent()->parentWidget(), painter.getBoundary());
        EXPECT_EQ(painter.getBoundary()->parentWidget(), board.getScrollArea());
        // The frame must leave the scroll area during this call: no event loop runs before the
        // check, so a deferred deletion alone would fail it.
        painter.erase();
        EXPECT_TRUE(framesOf(board).empty());
    }
}

TEST_F(MonitorGraphicsTest, ResizableWidgetsTakeTheirSizeWithinTheKindsLimits) {
    const DesignItemSpec& plot = catalogue.specs[MonitorItemsSpec::Plot];
    ASSERT_TRUE(plot.resizable);
    struct Case {
        std::string dimX;
        std::string dimY;
        double width;
        double height;
    };
    // A limit itself is accepted, as the second row shows. A value outside the limits, or text
    // that is no number, gives the kind's default size and not the nearest limit, so "1000"
    // expects plot.width.
    const std::vector<Case> cases = {
        {"40.000000", "30.000000", 40, 30},
        {std::to_string(plot.minWidth), std::to_string(plot.maxHeight), plot.minWidth, plot.maxHeight},
        {"1000", "-5", plot.width, plot.height},
        {"wide", "", plot.width, plot.height},
    };
    for (const Case& c : cases) {
        DesignItem made = widgetItem(MonitorItemsSpec::Plot, "P1", 30, 30);
        made.attributes["dim_x"] = c.dimX;
        made.attributes["dim_y"] = c.dimY;
        WidgetBase* widget = graphics->buildWidgetFromItem(made);
        EXPECT_EQ(widget->item.spec.width, c.width) << c.dimX;
        EXPECT_EQ(widget->item.spec.height, c.height) << c.dimY;
        const double mPx = theme().getmPx();
        EXPECT_EQ(widget->painter->getItem(), &widget->item);
        EXPECT_EQ(static_cast<FrameWidgetPainter&>(*widget->painter).getBoundary()->width(),
                  static_cast<int>(c.width * mPx));
        graphics->clearWidgets();
        EXPECT_TRUE(framesOf(board).empty());
    }

    // A kind that is not resizable ignores the attribute: asking for one unit more than its width
    // leaves the width as it was.
    DesignItem fixed = widgetItem(MonitorItemsSpec::DigitalMeasurement, "D1", 10, 10);
    ASSERT_FALSE(fixed.spec.resizable);
    fixed.attributes["dim_x"] = std::to_string(fixed.spec.width + 1);
    EXPECT_EQ(graphics->buildWidgetFromItem(fixed)->item.spec.width, fixed.spec.width);
}

TEST_F(MonitorGraphicsTest, TheKindsOwnPaintersAreChosenByTypeName) {
    std::vector<std::string> made;
    auto maker = [&made](std::string label) {
        // The label is captured by copy because the parameter is gone once maker returns; made is
        // captured by reference so that all five makers add to one list. Build widgets with these
        // makers only while this test body runs.
        return [&made, label](DesignBoardFrame& frameBoard, AssetManager& manager, double mPx, const DesignItem&) {
            made.push_back(label);
            return std::make_unique<FrameWidgetPainter>(frameBoard, manager, mPx);
        };
    };
    // Set before any widget is built, since the maker is picked during the build. A kind without a
    // maker of its own gets the last one, so Unnamed uses the plot maker and six widgets record
    // "plot" twice.
    graphics->setPainterMakers({maker("dm"), maker("da"), maker("am"), maker("aa"), maker("plot")});
    for (MonitorItemsSpec::ID kind :
         {MonitorItemsSpec::DigitalMeasurement, MonitorItemsSpec::DigitalActuator, MonitorItemsSpec::AnalogMeasurement,
          MonitorItemsSpec::AnalogActuator, MonitorItemsSpec::Plot, MonitorItemsSpec::Unnamed}) {
        DesignItem placed = widgetItem(kind, "W" + std::to_string(kind), 20, 20);
        graphics->buildWidgetFromItem(placed);
    }
    EXPECT_EQ(made, (std::vector<std::string>{"dm", "da", "am", "aa", "plot", "plot"}));
    EXPECT_EQ(framesOf(board).size(), 6u);
    EXPECT_NE(dynamic_cast<Monitor*>(graphics->getDesign().get()), nullptr);
}

TEST_F(MonitorGraphicsTest, HighlightRaisesTheFrameAndHoverColoursItOnly) {
    DesignItem a = widgetItem(MonitorItemsSpec::DigitalMeasurement, "A", 20, 20);
    DesignItem b = widgetItem(MonitorItemsSpec::DigitalMeasurement, "B", 21, 21);
    WidgetBase* below = graphics->buildWidgetFromItem(a);
    WidgetBase* above = graphics->buildWidgetFromItem(b);
    auto frameOf = [](WidgetBase* widget) -> FrameWidgetPainter& {
        return static_cast<FrameWidgetPainter&>(*widget->painter);
    };
    const std::string highlight = theme().getColor("circuit_highlight")->getRawStr();
    const std::string hover = theme().getColor("circuit_hoover")->getRawStr();

    EXPECT_EQ(frameOf(below).getContent()->styleSheet(), "background-color: transparent;");
    below->hoover();
    EXPECT_EQ(frameOf(below).getContent()->styleSheet().toStdString(),
              "border: 2px solid" + hover + ";background-color: transparent; ");
    EXPECT_EQ(framesOf(board).back(), frameOf(above).getBoundary());
    below->highlight();
    EXPECT_EQ(frameOf(below).getContent()->styleSheet().toStdString(),
              "border: 2px solid" + highlight + ";background-color: transparent; ");
    EXPECT_EQ(framesOf(board).back(), frameOf(below).getBoundary());
    // The border stays 2 px wide and only turns transparent, so the sheet does not return to its
    // first form.
    below->unhighlight();
    EXPECT_EQ(frameOf(below).getContent()->styleSheet(),
              "border: 2px solid transparent; background-color: transparent; ");
}

TEST_F(MonitorGraphicsTest, AMoveOverAWidgetReachesTheModeAsBoardThenWidgetMove) {
    RecordingMode mode;
    graphics->setModeController(&mode, &mode);
    DesignItem placed = widgetItem(MonitorItemsSpec::DigitalMeasurement, "D1", 30, 30);
    WidgetBase* widget = graphics->buildWidgetFromItem(placed);
    FrameWidgetBoundary* frame = static_cast<FrameWidgetPainter&>(*widget->painter).getBoundary();
    ASSERT_NO_FATAL_FAILURE(board_test::showWithPointerParked(board, QSize(800, 600)));
    board_test::WindowInput input(&board);
    input.move(QPoint(5, 5));
    // Lets the calls posted by showing the board and by the first move run, so that clearing the
    // log removes their entries and the two moves below start from an empty one.
    ASSERT_TRUE(settle(theme()));
    mode.log.clear();
    input.move(frame->mapTo(&board, QPoint(4, 4)));
    input.move(frame->mapTo(&board, QPoint(6, 4)));
    ASSERT_TRUE(settle(theme()));

    std::vector<std::string> moves;
    for (const std::string& entry : mode.log) {
        if (entry != "widget D1 0") { // the hover enter may come first
            moves.push_back(entry);
        }
    }
    EXPECT_EQ(moves, (std::vector<std::string>{"board 5", "widget D1 7", "board 5", "widget D1 7"}));
    // Hidden while mode still exists: mode goes out of scope before the fixture's board and
    // graphics do, and a hidden window gets no more pointer input to pass on.
    board.hide();
}

} // namespace
