/*
 * Tests the marker and hint circle that a NodePainter puts on a QGraphicsScene, and the two legs
 * of a WireHintPainter. Counting and inspecting the scene's items shows which shapes exist and who
 * removes them: a node takes its shapes away when destroyed, a wire hint leaves its legs to the
 * scene. One test shows the scene in a view and sends mouse events to find which shapes report to
 * the controller.
 */
#include <gtest/gtest.h>

#include <QGraphicsLineItem>
#include <QGraphicsView>
#include <QTest>

#include <memory>
#include <vector>

#include "PainterFixture.h"
#include "editor/qt/painters/NodePainter.h"
#include "editor/qt/painters/WireHintPainter.h"

using painter_test::color;
using painter_test::theme;

namespace {

// Stands in as the nodes' controller. The two lists grow together, so sources[i] is the node that
// sent events[i].
class RecordingGraphics : public WidgetEventsController<NodePainter*> {
public:
    void receiveEvent(NodePainter* source, WidgetEvent event) override {
        sources.push_back(source);
        events.push_back(event);
    }
    std::vector<NodePainter*> sources;
    std::vector<WidgetEvent> events;
};

// One pad: an open red square of two units; two pads: the same square, transparent; three or more: a filled dot of
// one unit in the line colour.
TEST(NodePainter, MarksEachPadCountItsOwnWay) {
    const double mPx = theme().getmPx();
    struct Case {
        int pads;
        bool dot;
        QColor pen;
        Qt::BrushStyle brush;
        double size;
    };
    const Case cases[] = {
        {1, false, color("circuit_red"), Qt::NoBrush, 2 * mPx},
        {2, false, QColor(Qt::transparent), Qt::NoBrush, 2 * mPx},
        {3, true, color("circuit_line"), Qt::SolidPattern, mPx},
        {5, true, color("circuit_line"), Qt::SolidPattern, mPx},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pads);
        // Declared before the node so that it outlives it; a fresh scene for each row also keeps
        // the item count at 1.
        QGraphicsScene scene;
        NodePainter node(&scene, &theme(), {2.5, -4}, c.pads);
        ASSERT_EQ(scene.items().size(), 1);
        QAbstractGraphicsShapeItem* marker = dynamic_cast<QAbstractGraphicsShapeItem*>(scene.items().first());
        ASSERT_NE(marker, nullptr);
        EXPECT_EQ(marker, node.getMarker());
        EXPECT_EQ(marker == node.getDot(), c.dot);
        // The node's place is held in the item's position, and the shape is drawn around the
        // item's own origin. At 8 px per unit the marker would sit at (20, -32), with a square of
        // (-8, -8, 16, 16) or a dot of (-4, -4, 8, 8).
        EXPECT_EQ(marker->pos(), QPointF(2.5 * mPx, -4 * mPx));
        EXPECT_EQ(marker->boundingRect().center(), QPointF(0, 0));
        const QRectF shape = c.dot ? node.getDot()->rect() : node.getSquare()->rect();
        EXPECT_EQ(shape, QRectF(-c.size / 2, -c.size / 2, c.size, c.size));
        EXPECT_EQ(marker->pen().color(), c.pen);
        EXPECT_EQ(marker->pen().widthF(), 1);
        EXPECT_EQ(marker->brush().style(), c.brush);
        if (c.dot) {
            EXPECT_EQ(marker->brush().color(), c.pen);
        }
        EXPECT_FALSE(node.isHintShown());
    }
}

TEST(NodePainter, ShowsAndHidesItsHintCircle) {
    const double mPx = theme().getmPx();
    QGraphicsScene scene;
    auto node = std::make_unique<NodePainter>(&scene, &theme(), Position<double>{1, 2}, 2);
    node->hideHint(); // nothing shown: nothing happens
    EXPECT_EQ(scene.items().size(), 1);
    node->showHint();
    // A second call must add nothing: the scene then holds two items, the marker and one circle.
    node->showHint();
    EXPECT_TRUE(node->isHintShown());
    ASSERT_EQ(scene.items().size(), 2);
    EXPECT_EQ(node->getHintCircle()->scene(), &scene);
    EXPECT_EQ(node->getHintCircle()->rect(), QRectF(-1.5 * mPx, -1.5 * mPx, 3 * mPx, 3 * mPx));
    EXPECT_EQ(node->getHintCircle()->pos(), QPointF(mPx, 2 * mPx));
    EXPECT_EQ(node->getHintCircle()->brush().color(), color("circuit_highlight"));
    node->hideHint();
    EXPECT_FALSE(node->isHintShown());
    EXPECT_EQ(scene.items().size(), 1);

    // Destroying the node takes its marker and a shown hint off the scene.
    node->showHint();
    node.reset();
    EXPECT_TRUE(scene.items().isEmpty());

    // A scene that goes first takes the shapes on it along; the node deletes only the others.
    auto shortLived = std::make_unique<QGraphicsScene>();
    auto orphan = std::make_unique<NodePainter>(shortLived.get(), &theme(), Position<double>{0, 0}, 3);
    orphan->showHint();
    // Deletes the marker and the circle while the node still exists. Nothing is asserted after
    // this, so a second deletion by the node would show only as a crash or under a memory checker.
    shortLived.reset();
    orphan->hideHint();
    orphan.reset();
}

// Only the hint circle reports presses; the square and the dot make no node event.
TEST(NodePainter, ReportsPressesOnItsHintCircleOnly) {
    QGraphicsScene scene;
    RecordingGraphics graphics;
    NodePainter open(&scene, &theme(), {0, 0}, 1);
    NodePainter junction(&scene, &theme(), {20, 0}, 3);
    NodePainter offered(&scene, &theme(), {40, 0}, 2);
    for (NodePainter* node : {&open, &junction, &offered}) {
        node->setController(&graphics);
    }
    // All three nodes have the controller but only this one shows a circle, so silence from the
    // other two comes from their markers and not from a missing receiver.
    offered.showHint();

    QGraphicsView view(&scene);
    view.resize(800, 200);
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    const double mPx = theme().getmPx();
    for (double x : {0.0, 20.0}) {
        // mapFromScene gives viewport coordinates, so the events go to viewport() and not to the
        // view itself.
        const QPoint at = view.mapFromScene(QPointF(x * mPx, 0));
        QTest::mousePress(view.viewport(), Qt::LeftButton, {}, at);
        QTest::mouseRelease(view.viewport(), Qt::LeftButton, {}, at);
    }
    EXPECT_TRUE(graphics.events.empty());

    const QPoint hint = view.mapFromScene(QPointF(40 * mPx, 0));
    QTest::mousePress(view.viewport(), Qt::LeftButton, {}, hint);
    QTest::mouseRelease(view.viewport(), Qt::LeftButton, {}, hint);
    QTest::mousePress(view.viewport(), Qt::RightButton, {}, hint);
    QTest::mouseRelease(view.viewport(), Qt::RightButton, {}, hint);
    // Qt sends an item the release only if it accepted the press, so the releases show that the
    // circle takes both buttons.
    const std::vector<WidgetEvent> expected = {WidgetEvent::LeftPress, WidgetEvent::LeftRelease,
                                               WidgetEvent::RightPress, WidgetEvent::RightRelease};
    EXPECT_EQ(graphics.events, expected);
    EXPECT_EQ(graphics.sources, std::vector<NodePainter*>(4, &offered));
}

TEST(WireHintPainter, KeepsTwoHiddenOrangeLegsInTheScene) {
    QGraphicsScene scene;
    {
        // The inner block ends the painter's life before the scene is counted. Both legs are still
        // there afterwards, so each painter made on a scene leaves two more lines on it.
        WireHintPainter hint(&scene, theme());
        EXPECT_EQ(hint.getmPx(), theme().getmPx());
        for (QGraphicsLineItem* leg : {hint.getFirstLine(), hint.getSecondLine()}) {
            EXPECT_EQ(leg->scene(), &scene);
            EXPECT_FALSE(leg->isVisible());
            EXPECT_EQ(leg->line(), QLineF(0, 0, 100, 100));
            EXPECT_EQ(leg->pen().color(), QColor("orange"));
            EXPECT_EQ(leg->pen().widthF(), 1);
            EXPECT_EQ(leg->pen().capStyle(), Qt::RoundCap);
        }
        EXPECT_NE(hint.getFirstLine(), hint.getSecondLine());
    }
    // The legs belong to the scene.
    EXPECT_EQ(scene.items().size(), 2);
}

} // namespace
