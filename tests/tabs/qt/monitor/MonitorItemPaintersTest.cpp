/*
 * Checks how monitor items look and behave on the design board, by painting them on a real window
 * and reading back the widgets that result. The fixture shows a board, makes items from the
 * catalogue's factory and hands them to painters through place(), while one recorder takes the
 * board's events and another the painters'. frames() then tells what stands on the board, in
 * stacking order. Most tests drive a painter directly; the last one goes through MonitorGraphics,
 * which picks the painter itself. Expected sizes are design units times mPx, cut down to whole
 * pixels.
 */
#include "tabs/qt/monitor/MonitorItemPainters.h"

#include <gtest/gtest.h>

#include <QTest>

#include <cmath>
#include <memory>
#include <vector>

#include "dashboard/qt/DashboardTestSupport.h"
#include "editor/qt/BoardTestSupport.h"
#include "editor/qt/DashboardParts.h"
#include "editor/qt/DesignBoardFrame.h"
#include "editor/qt/MonitorGraphics.h"
#include "model/catalogue/MonitorItemsSpec.h"
#include "model/factories/MonitorItemFactory.h"
#include "support/ScriptedAccessoryBuilder.h"

namespace {

using board_test::BoardRecorder;
using board_test::WidgetRecorder;
using board_test::WindowInput;

// Painters are locals of the tests, so they go before the board they draw on and before the
// recorder that place() gives them.
class MonitorItemPaintersTest : public testing::Test {
protected:
    void SetUp() override {
        board = std::make_unique<DesignBoardFrame>(theme, mPx);
        // The ASSERT macros return from the function they stand in, so this belongs in SetUp, not
        // in a constructor. If the window fails to show, the controller below is not set and the
        // test body does not run.
        ASSERT_NO_FATAL_FAILURE(board_test::showWithPointerParked(*board, QSize(900, 700)));
        board->setController(&boardEvents);
    }

    // Returns the item by value, since the factory's own object dies here. Painters are then given
    // the address of the test's copy, so declare that copy before its painter, which makes it
    // outlive the painter.
    DesignItem item(MonitorItemsSpec::ID id, const std::string& signal, double x, double y) {
        std::unique_ptr<DesignItem> made = factory.createItem(static_cast<unsigned>(id));
        made->attributes["Signal"] = signal;
        made->x = x;
        made->y = y;
        return *made;
    }

    // Lists the frames in the order of the scroll area's children, which for sibling widgets in Qt
    // is the stacking order: the last one is on top. Children of other types are passed over.
    std::vector<FrameWidgetBoundary*> frames() const {
        std::vector<FrameWidgetBoundary*> found;
        for (QObject* child : board->getScrollArea()->children()) {
            if (auto* frame = dynamic_cast<FrameWidgetBoundary*>(child)) {
                found.push_back(frame);
            }
        }
        return found;
    }

    // Paints as the monitor graphics does: the painter points at the placed item and paints twice.
    template <typename Painter> void place(Painter& painter, DesignItem& placed) {
        painter.setItem(&placed);
        painter.setController(&painterEvents);
        painter.paint();
        painter.paint();
    }

    QtAssetManager& theme = dashboard_test::lightTheme();
    double mPx = theme.getmPx();
    MonitorItemsSpec catalogue;
    // Takes the address of the catalogue, so the catalogue has to be declared first.
    MonitorItemFactory factory{&catalogue};
    BoardRecorder boardEvents;
    WidgetRecorder<WidgetPainter*> painterEvents;
    // Declared last and so destroyed first, while boardEvents, which it was given as controller,
    // still exists.
    std::unique_ptr<DesignBoardFrame> board;
};

TEST_F(MonitorItemPaintersTest, EachPaintLeavesOneFrameCentredOnTheItemWithOnePreview) {
    DesignItem placed = item(MonitorItemsSpec::DigitalMeasurement, "door_open", 40, 20);
    DigitalMeasurementPainter painter(theme, *board, mPx, placed);
    place(painter, placed);

    // Two paints ran, so a count of one shows that the second replaced the first's frame instead
    // of adding to it.
    ASSERT_EQ(frames().size(), 1u);
    FrameWidgetBoundary* frame = painter.getBoundary();
    EXPECT_EQ(frames()[0], frame);
    EXPECT_EQ(frame->objectName(), "FrameWidgetBoundary");
    // The item's x and y are its centre, so half of its 30 by 10 size is taken off. Centre (40,
    // 20) gives the corner (25, 15); if mPx were 4, the frame would be QRect(100, 60, 120, 40).
    EXPECT_EQ(frame->geometry(), QRect(static_cast<int>((40 - 15) * mPx), static_cast<int>((20 - 5) * mPx),
                                       static_cast<int>(30 * mPx), static_cast<int>(10 * mPx)));
    // Inside: the preview at (2, 2), the content layer over it.
    const QObjectList& inside = frame->children();
    // Stops the test here on a wrong count, because the next lines index into the list. The order
    // matters too: the later child lies on top.
    ASSERT_EQ(inside.size(), 2);
    EXPECT_EQ(inside[0], painter.preview()->container());
    EXPECT_EQ(inside[1], painter.getContent());
    EXPECT_EQ(painter.preview()->container()->pos(), QPoint(2, 2));
    EXPECT_EQ(painter.preview()->nameLabel()->text(), "door_open");
    EXPECT_EQ(painter.preview()->indicatorButton().getIcon(), "gray_indicator");

    // No events are processed between this call and the check, so the frame has to leave the
    // scroll area at once, not on a later turn of the event loop.
    painter.erase();
    EXPECT_TRUE(frames().empty());
}

TEST_F(MonitorItemPaintersTest, AnalogPreviewsStandHalfWayAndActuatorsStartOff) {
    DesignItem measured = item(MonitorItemsSpec::AnalogMeasurement, "voltage", 20, 10);
    DesignItem driven = item(MonitorItemsSpec::AnalogActuator, "speed_ref", 20, 30);
    DesignItem toggled = item(MonitorItemsSpec::DigitalActuator, "enable", 60, 10);
    AnalogMeasurementPainter bar(theme, *board, mPx, measured);
    AnalogActuatorPainter knob(theme, *board, mPx, driven);
    DigitalActuatorPainter toggle(theme, *board, mPx, toggled);
    place(bar, measured);
    place(knob, driven);
    place(toggle, toggled);
    EXPECT_EQ(frames().size(), 3u);

    // The value 0.5 is written with two decimals.
    EXPECT_EQ(bar.preview()->valueLabel()->text(), "0.50");
    EXPECT_EQ(bar.preview()->fillBar()->width(), static_cast<int>(15 * mPx));
    EXPECT_EQ(knob.preview()->valueEditor().label->text(), "0.50");
    // The fraction is dropped, not rounded: if mPx were 3, 13.5 * 3 = 40.5 would give 40.
    EXPECT_EQ(knob.preview()->knobButton().label->x(), static_cast<int>(std::trunc(13.5 * mPx)));
    EXPECT_EQ(knob.preview()->nameLabel()->text(), "speed_ref");
    EXPECT_EQ(toggle.preview()->switchButton().getIcon(), "switch_off");
}

TEST_F(MonitorItemPaintersTest, PressesOnAPreviewReachTheFrameAndNeverItsControls) {
    DesignItem toggled = item(MonitorItemsSpec::DigitalActuator, "enable", 20, 10);
    DesignItem driven = item(MonitorItemsSpec::AnalogActuator, "speed_ref", 20, 30);
    DigitalActuatorPainter toggle(theme, *board, mPx, toggled);
    AnalogActuatorPainter knob(theme, *board, mPx, driven);
    place(toggle, toggled);
    place(knob, driven);
    int reports = 0;
    // Counts the values the previews report; a press that got through to a switch or knob would
    // show up here.
    toggle.preview()->registerCallback([&](double) { ++reports; });
    knob.preview()->registerCallback([&](double) { ++reports; });

    WindowInput input(board.get());
    // Gives a widget's centre in the board's coordinates, because the input is made on the board
    // and not on the control.
    const auto centreOf = [&](QWidget* w) { return w->mapTo(board.get(), w->rect().center()); };
    // The casts give the list a single element type, as the loop needs.
    for (QWidget* control : {static_cast<QWidget*>(toggle.preview()->switchButton().label),
                             static_cast<QWidget*>(knob.preview()->knobButton().label),
                             static_cast<QWidget*>(knob.preview()->valueEditor().label.data())}) {
        const QPoint at = centreOf(control);
        // A press, a 30 pixel drag and a release, so that both a control answering to clicks and
        // one answering to drags would react if it got the mouse.
        input.move(at);
        input.press(at);
        input.move(at + QPoint(30, 0));
        input.release(at + QPoint(30, 0));
    }
    EXPECT_EQ(reports, 0);
    // Both previews keep the values they started with. Comparing doubles exactly is fine, as
    // nothing has computed a new one.
    EXPECT_EQ(toggle.preview()->getValue(), 0.0);
    EXPECT_EQ(knob.preview()->getValue(), 0.5);
    EXPECT_FALSE(knob.preview()->valueEditor().lineEdit->isVisible());

    // Other events are filtered out, so the check does not depend on how many moves were
    // delivered. Three controls with a press and a release apiece leave six entries.
    std::vector<WidgetEvent> pressesAndReleases;
    for (WidgetEvent e : painterEvents.events) {
        if (e == WidgetEvent::LeftPress || e == WidgetEvent::LeftRelease) {
            pressesAndReleases.push_back(e);
        }
    }
    EXPECT_EQ(pressesAndReleases,
              (std::vector<WidgetEvent>{WidgetEvent::LeftPress, WidgetEvent::LeftRelease, WidgetEvent::LeftPress,
                                        WidgetEvent::LeftRelease, WidgetEvent::LeftPress, WidgetEvent::LeftRelease}));
    // The switch is visited first, so the first recorded event must come from its painter. The
    // cast brings both sides to the recorder's pointer type.
    EXPECT_EQ(painterEvents.sources.front(), static_cast<WidgetPainter*>(&toggle));
    // Moves over a frame also reach the board's receiver as board moves.
    bool boardMove = false;
    for (const BoardEvent& e : boardEvents.events) {
        boardMove = boardMove || e.type == BoardEventType::Move;
    }
    EXPECT_TRUE(boardMove);
}

TEST_F(MonitorItemPaintersTest, PlotPreviewIsACardOfTheItemsSizeWithAnUnlabelledGrid) {
    DesignItem plotted = item(MonitorItemsSpec::Plot, "sine", 40, 30);
    // This painter's constructor takes no item, so the size can reach it only through setItem() in
    // place(); set it before that call.
    plotted.spec.width = 40;
    plotted.spec.height = 30;
    MonitorPlotWidgetPainter painter(theme, *board, mPx);
    place(painter, plotted);
    ASSERT_EQ(frames().size(), 1u);
    MonitorPlotWidget* card = painter.preview();
    EXPECT_EQ(card->container()->parentWidget(), painter.getBoundary());
    EXPECT_EQ(card->container()->geometry(), QRect(0, 0, static_cast<int>(40 * mPx), static_cast<int>(30 * mPx)));
    // The plot takes 26 of the card's 30 units in height and its full width.
    EXPECT_EQ(card->plotWidget()->size(), QSize(static_cast<int>(40 * mPx), static_cast<int>(26 * mPx)));
    EXPECT_EQ(card->titleLabel()->text(), "...");
    EXPECT_EQ(card->plotWidget()->min, 0.0);
    EXPECT_EQ(card->plotWidget()->max, 1.0);
    EXPECT_GT(card->plotWidget()->gridItemList().size(), 11);
    EXPECT_TRUE(card->plotWidget()->labelItemList().isEmpty());
    EXPECT_TRUE(card->plotWidget()->curveItem()->path().isEmpty());
    // The content layer is the last child and so lies over the card, as it does over the smaller
    // previews.
    EXPECT_EQ(painter.getBoundary()->children().back(), painter.getContent());
}

TEST_F(MonitorItemPaintersTest, ARebuiltDesignShowsTheNewSignalName) {
    DesignItem placed = item(MonitorItemsSpec::AnalogMeasurement, "old_name", 20, 10);
    auto painter = std::make_unique<AnalogMeasurementPainter>(theme, *board, mPx, placed);
    place(*painter, placed);
    placed.attributes["Signal"] = "new_name";
    // The editor erases every painter before it builds the design's widgets again.
    painter->erase();
    // The new painter is constructed before the assignment destroys the old one, so both exist for
    // a moment. It is placed only once the old one is gone.
    painter = std::make_unique<AnalogMeasurementPainter>(theme, *board, mPx, placed);
    place(*painter, placed);
    ASSERT_EQ(frames().size(), 1u);
    EXPECT_EQ(painter->preview()->nameLabel()->text(), "new_name");

    // A painter dropped without an erase takes its frame with it, so no event reaches it afterwards.
    painter.reset();
    EXPECT_TRUE(frames().empty());
}

TEST_F(MonitorItemPaintersTest, SelectionAndHoverShowAsTheContentLayersBorder) {
    DesignItem a = item(MonitorItemsSpec::DigitalMeasurement, "a", 20, 10);
    // Close enough to overlap: at 30 by 10, the first covers x 5 to 35 and y 5 to 15, this one x 9
    // to 39 and y 7 to 17. Which lies on top therefore shows.
    DesignItem b = item(MonitorItemsSpec::DigitalMeasurement, "b", 24, 12);
    DigitalMeasurementPainter first(theme, *board, mPx, a);
    DigitalMeasurementPainter second(theme, *board, mPx, b);
    place(first, a);
    place(second, b);
    EXPECT_EQ(first.getContent()->styleSheet(), "background-color: transparent;");
    first.hoover();
    EXPECT_EQ(first.getContent()->styleSheet(), "border: 2px solid#DDDDDD;background-color: transparent; ");
    // Hovering changes the border but not the stacking; highlighting, below, also brings the frame
    // to the top.
    EXPECT_EQ(frames().back(), second.getBoundary());
    first.highlight();
    EXPECT_EQ(first.getContent()->styleSheet(), "border: 2px solid#2687fb;background-color: transparent; ");
    EXPECT_EQ(frames().back(), first.getBoundary());
    first.unhighlight();
    // The border stays, 2 pixels wide but transparent, so the style does not return to the one
    // before the first hover.
    EXPECT_EQ(first.getContent()->styleSheet(), "border: 2px solid transparent; background-color: transparent; ");
}

TEST_F(MonitorItemPaintersTest, TheMonitorGraphicsDrawsEachKindWithItsOwnPainter) {
    // Passed by address, so it has to outlive the graphics.
    double gridStep = 1.0;
    ostrel_test::ScriptedAccessoryBuilder accessories;
    MonitorGraphics graphics(*board, &gridStep, theme, accessories, factory, dashboardPainterMakers());

    struct Case {
        MonitorItemsSpec::ID kind;
        std::string signal;
    };
    const std::vector<Case> cases = {{MonitorItemsSpec::DigitalMeasurement, "door"},
                                     {MonitorItemsSpec::DigitalActuator, "enable"},
                                     {MonitorItemsSpec::AnalogMeasurement, "voltage"},
                                     {MonitorItemsSpec::AnalogActuator, "speed_ref"},
                                     {MonitorItemsSpec::Plot, "sine"}};
    // Borrowed pointers, in the order of the cases; the built widgets keep ownership.
    std::vector<WidgetPainter*> painters;
    double y = 10;
    for (const Case& c : cases) {
        DesignItem placed = item(c.kind, c.signal, 40, y);
        placed.attributes["Name"] = c.signal;
        // The five items are centred at y 10, 50, 90, 130 and 170.
        y += 40;
        painters.push_back(graphics.buildWidgetFromItem(placed)->painter.get());
    }
    ASSERT_EQ(frames().size(), cases.size()) << "one frame each, though each painter paints twice";

    auto* door = dynamic_cast<DigitalMeasurementPainter*>(painters[0]);
    auto* enable = dynamic_cast<DigitalActuatorPainter*>(painters[1]);
    auto* voltage = dynamic_cast<AnalogMeasurementPainter*>(painters[2]);
    auto* speed = dynamic_cast<AnalogActuatorPainter*>(painters[3]);
    auto* plot = dynamic_cast<MonitorPlotWidgetPainter*>(painters[4]);
    // A painter of the wrong class gives null from its cast, and the test stops before using it.
    ASSERT_TRUE(door && enable && voltage && speed && plot);
    EXPECT_EQ(door->preview()->nameLabel()->text(), "door");
    EXPECT_EQ(enable->preview()->nameLabel()->text(), "enable");
    EXPECT_EQ(voltage->preview()->nameLabel()->text(), "voltage");
    EXPECT_EQ(speed->preview()->nameLabel()->text(), "speed_ref");
    // The plot card fills the frame of the placed item, whose size the graphics took from the item.
    EXPECT_EQ(plot->preview()->container()->size(), plot->getBoundary()->size());
    EXPECT_EQ(plot->getBoundary()->size(), QSize(static_cast<int>(plot->getItem()->spec.width * mPx),
                                                 static_cast<int>(plot->getItem()->spec.height * mPx)));
}

} // namespace
