/*
 * Checks what painters put on a graphics scene: where the shapes lie under each quarter turn, when
 * name and value show, which pens the state calls leave, and how mouse input gets back to the
 * widget. paintWith makes a painter at 8 pixels a unit on the fixture's one scene and paints it
 * once; the painter works from a pointer to the item, so the item is declared first and later
 * changes to it show at the next paint. Loops call erase() at the end of a round, because a
 * destroyed painter leaves its shapes for the next round to find.
 */
#include <gtest/gtest.h>

#include <QGraphicsLineItem>
#include <QGraphicsPathItem>
#include <QGraphicsView>
#include <QTest>

#include <cmath>
#include <numbers>
#include <optional>

#include "editor/qt/PainterFixture.h"
#include "editor/qt/painters/WirePainter.h"
#include "support/LogCapture.h"

using painter_test::color;
using painter_test::kTurns;
using painter_test::PainterTest;
using painter_test::RecordingWidget;

namespace {

// A 10 by 6 kind with one line, one quarter arc and one text, named and showing its value, at (20, 10).
DesignItem sampleItem(std::complex<double> orientation) {
    DesignItem item;
    item.spec.typeName = "Sample";
    item.spec.width = 10;
    item.spec.height = 6;
    // A quarter turn lays this line flat and a half turn swaps its ends, so the expected end
    // points tell all four turns apart.
    item.spec.lines = {{0, -2, 0, 2}};
    // Centre (1, 0), radius 1, from 0 to 90 degrees. As it lies off the middle, a turn has to move
    // its centre as well as its angles.
    item.spec.circles = {{1, 0, 1, 0, 90}};
    item.spec.texts = {{1, 1, 30, "Q", ""}};
    item.spec.valueField = "Value";
    item.spec.valueShowable = true;
    item.x = 20;
    item.y = 10;
    item.orientation = orientation;
    item.attributes = {{"Name", "X1"}, {"Value", "4k7"}, {"ShowValue", "true"}};
    return item;
}

// The arc's ends are worked out with sines and cosines, so they are compared within a small
// tolerance rather than exactly.
void expectNear(QPointF actual, QPointF expected) {
    EXPECT_NEAR(actual.x(), expected.x(), 1e-9);
    EXPECT_NEAR(actual.y(), expected.y(), 1e-9);
}

// The sine is subtracted because scene y grows downwards while Qt counts angles counterclockwise:
// centre (8, 0), radius 8 at 90 degrees gives (8, -8).
QPointF onCircle(double cx, double cy, double radius, double degrees) {
    const double a = degrees * std::numbers::pi / 180.0;
    return {cx + radius * std::cos(a), cy - radius * std::sin(a)};
}

class CanvasWidgetPainterTest : public PainterTest {};

// One drawing under each quarter turn, with mPx 8: the box, the line and the arc turn with the item; the text keeps
// its place and its own rotation; the name and value move beside a turned box.
TEST_F(CanvasWidgetPainterTest, DrawsTheKindTurnedByEachOrientation) {
    struct Expected {
        QRectF boundary;
        QPointF lineFrom, lineTo;
        double arcOffset;
        QPointF name, value;
    };
    // In the order of kTurns, in pixels from the item's centre. The 10 by 6 box becomes 80 by 48,
    // and a quarter turn swaps the sides. Points turn by complex multiplication: for 0+1i the
    // line's start (0, -2) becomes (2, 0), so (16, 0). The name sits 8 above the box's top, or 8
    // to the right of a turned box.
    const Expected expected[] = {
        {{-40, -24, 80, 48}, {0, -16}, {0, 16}, 0, {-40, -32}, {-40, 56}},
        {{-24, -40, 48, 80}, {16, 0}, {-16, 0}, 270, {32, -16}, {32, 40}},
        {{-40, -24, 80, 48}, {0, 16}, {0, -16}, 180, {-40, -32}, {-40, 56}},
        {{-24, -40, 48, 80}, {-16, 0}, {16, 0}, 90, {32, -16}, {32, 40}},
    };
    for (std::size_t i = 0; i < 4; ++i) {
        SCOPED_TRACE(kTurns[i].name);
        DesignItem item = sampleItem(kTurns[i].orientation);
        auto painter = paintWith<CanvasWidgetPainter>(item);
        const Expected& e = expected[i];

        EXPECT_EQ(painter->getBoundary()->rect(), e.boundary);
        // The box carries the item's place, (20, 10) times 8; its children are placed relative to
        // it.
        EXPECT_EQ(painter->getBoundary()->pos(), QPointF(160, 80));

        ASSERT_EQ(painter->getLineItems().size(), 1u);
        EXPECT_EQ(painter->getLineItems()[0]->line().p1(), e.lineFrom);
        EXPECT_EQ(painter->getLineItems()[0]->line().p2(), e.lineTo);

        // The arc's centre turns; its start and end follow the turn through the angle offset.
        ASSERT_EQ(painter->getArcItems().size(), 1u);
        const QPainterPath arc = painter->getArcItems()[0]->path();
        // The arc's centre (1, 0) turned is the orientation itself, so its two parts times 8 are
        // the centre in pixels.
        const double cx = 8 * kTurns[i].orientation.real();
        const double cy = 8 * kTurns[i].orientation.imag();
        expectNear(arc.pointAtPercent(0), onCircle(cx, cy, 8, e.arcOffset));
        expectNear(arc.pointAtPercent(1), onCircle(cx, cy, 8, e.arcOffset + 90));
        // The same points as turning the unturned arc's ends.
        const std::complex<double> start = std::complex<double>(16, 0) * kTurns[i].orientation;
        // The unturned arc begins at 8 + 8 = 16 on the x axis. Under 0+1i that point goes to (0,
        // 16), the same as 270 degrees on the circle around (0, 8).
        expectNear(arc.pointAtPercent(0), {start.real(), start.imag()});
        // A brush would fill the area between the arc and its chord.
        EXPECT_EQ(painter->getArcItems()[0]->brush().style(), Qt::NoBrush);

        ASSERT_EQ(painter->getTextItems().size(), 1u);
        EXPECT_EQ(painter->getTextItems()[0]->pos(), QPointF(8, 20));
        EXPECT_EQ(painter->getTextItems()[0]->rotation(), 30);
        EXPECT_EQ(painter->getTextItems()[0]->path(), painting::textPath("Q", 8));

        ASSERT_NE(painter->getNameItem(), nullptr);
        EXPECT_EQ(painter->getNameItem()->pos(), e.name);
        EXPECT_EQ(painter->getNameItem()->path(), painting::textPath("X1", 8));
        ASSERT_NE(painter->getValueItem(), nullptr);
        EXPECT_EQ(painter->getValueItem()->pos(), e.value);
        EXPECT_EQ(painter->getValueItem()->path(), painting::textPath("4k7", 8));

        // Everything hangs under the boundary, which is the only top-level item.
        for (QGraphicsItem* shape : scene.items()) {
            EXPECT_TRUE(shape == painter->getBoundary() || shape->parentItem() == painter->getBoundary());
        }
        // Without this the next round's parent check would meet shapes of another boundary.
        painter->erase();
        EXPECT_TRUE(scene.items().isEmpty());
    }
}

TEST_F(CanvasWidgetPainterTest, ShowsTheValueOnlyForExactlyTrue) {
    struct Case {
        std::optional<std::string> showValue;
        bool shown;
    };
    const Case cases[] = {{"true", true}, {"True", false},  {"TRUE", false},      {"1", false},
                          {"", false},    {"true ", false}, {std::nullopt, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.showValue.value_or("(absent)"));
        auto resistor = make(CircuitItemsSpec::Resistor);
        resistor->attributes["Name"] = "R1";
        resistor->attributes["Resistance"] = "220";
        // Removed first, so the absent case is truly absent whatever the factory put there.
        resistor->attributes.erase("ShowValue");
        if (c.showValue) {
            resistor->attributes["ShowValue"] = *c.showValue;
        }
        auto painter = paintWith<CanvasWidgetPainter>(*resistor);
        ASSERT_EQ(painter->getValueItem() != nullptr, c.shown);
        if (c.shown) {
            EXPECT_EQ(painter->getValueItem()->path(), painting::textPath("220", 8));
        }
        painter->erase();
    }

    // A kind that shows no value never does.
    auto diode = make(CircuitItemsSpec::Diode);
    diode->attributes["ShowValue"] = "true";
    auto painter = paintWith<CanvasWidgetPainter>(*diode);
    EXPECT_EQ(painter->getValueItem(), nullptr);
    ASSERT_NE(painter->getNameItem(), nullptr);

    // A kind whose name is hidden draws none.
    auto ground = make(CircuitItemsSpec::Ground);
    auto groundPainter = paintWith<CanvasWidgetPainter>(*ground);
    EXPECT_EQ(groundPainter->getNameItem(), nullptr);
}

TEST_F(CanvasWidgetPainterTest, RepaintingLeavesOneSetOfSceneItems) {
    DesignItem item = sampleItem({1, 0});
    auto painter = paintWith<CanvasWidgetPainter>(item);
    const int once = scene.items().size();
    EXPECT_EQ(once, 6); // boundary, line, arc, name, value, text
    painter->paint();
    painter->paint();
    // Each paint has to replace the shapes of the one before; three paints adding up would give
    // 18.
    EXPECT_EQ(scene.items().size(), once);
    for (QGraphicsItem* shape : scene.items()) {
        EXPECT_EQ(shape->scene(), &scene);
    }

    // The value switched off goes at the next paint; moving the item moves only the boundary.
    item.attributes["ShowValue"] = "false";
    // Picked up by the next paint: -3 times 8 gives the -24 expected below, while y stays at 80.
    item.x = -3;
    painter->paint();
    EXPECT_EQ(painter->getValueItem(), nullptr);
    EXPECT_EQ(scene.items().size(), once - 1);
    EXPECT_EQ(painter->getBoundary()->pos(), QPointF(-24, 80));

    // A kind without any drawing has its boundary and its name.
    DesignItem bare;
    bare.spec.width = 4;
    bare.spec.height = 4;
    bare.attributes["Name"] = "B1";
    // Clears the sample's shapes, so that the count of 2 below is the bare item's boundary and
    // name alone.
    painter->erase();
    auto barePainter = paintWith<CanvasWidgetPainter>(bare);
    EXPECT_EQ(scene.items().size(), 2);
    EXPECT_NE(barePainter->getNameItem(), nullptr);
    // A lookup with operator[] would have added an empty entry; the count of 0 shows that painting
    // left the map as it was.
    EXPECT_EQ(bare.attributes.count("ShowValue"), 0u); // the kind shows no value, so the attribute is not read
}

struct PenState {
    QColor color;
    double width;
};

// Highlight states: what the boundary and the lines show after a sequence of calls.
TEST_F(CanvasWidgetPainterTest, HighlightStatesSetThePensOutright) {
    // The calls are data, so each case can list a sequence that the switch below replays on a
    // fresh painter.
    enum Call { Highlight, Unhighlight, Hoover, SetHint, RemoveHint, Repaint };
    const QColor transparent(Qt::transparent);
    struct Case {
        const char* name;
        std::vector<Call> calls;
        PenState boundary;
        PenState lines;
    };
    // Highlight and hoover change the boundary's pen; a hint recolours the lines too. So highlight
    // after a hint takes the boundary from 6 back to 4, yet leaves the lines in the highlight
    // colour, while a repaint sets both back.
    const Case cases[] = {
        {"painted", {}, {transparent, 4}, {color("circuit_line"), 4}},
        {"highlight", {Highlight}, {color("circuit_highlight"), 4}, {color("circuit_line"), 4}},
        {"hoover", {Hoover}, {color("circuit_hoover"), 4}, {color("circuit_line"), 4}},
        {"unhighlight", {Highlight, Unhighlight}, {transparent, 4}, {color("circuit_line"), 4}},
        {"hint", {SetHint}, {color("circuit_highlight"), 6}, {color("circuit_highlight"), 4}},
        {"hint removed", {SetHint, RemoveHint}, {transparent, 4}, {color("circuit_line"), 4}},
        {"hint then highlight", {SetHint, Highlight}, {color("circuit_highlight"), 4}, {color("circuit_highlight"), 4}},
        {"hint then repaint", {SetHint, Repaint}, {transparent, 4}, {color("circuit_line"), 4}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DesignItem item = sampleItem({1, 0});
        auto painter = paintWith<CanvasWidgetPainter>(item);
        for (Call call : c.calls) {
            switch (call) {
            case Highlight:
                painter->highlight();
                break;
            case Unhighlight:
                painter->unhighlight();
                break;
            case Hoover:
                painter->hoover();
                break;
            case SetHint:
                painter->setHint();
                break;
            case RemoveHint:
                painter->removeHint();
                break;
            case Repaint:
                painter->paint();
                break;
            }
        }
        const QPen boundary = painter->getBoundary()->pen();
        EXPECT_EQ(boundary.color(), c.boundary.color);
        EXPECT_EQ(boundary.widthF(), c.boundary.width);
        EXPECT_EQ(boundary.joinStyle(), Qt::RoundJoin);
        const QPen line = painter->getLineItems()[0]->pen();
        EXPECT_EQ(line.color(), c.lines.color);
        EXPECT_EQ(line.widthF(), c.lines.width);
        EXPECT_EQ(line.capStyle(), Qt::RoundCap);
        // Arcs, texts and labels keep their pens.
        EXPECT_EQ(painter->getArcItems()[0]->pen().color(), color("circuit_line"));
        EXPECT_EQ(painter->getArcItems()[0]->pen().widthF(), 4);
        // The name is a filled path, so its brush carries the colour, along with a pen of width 2.
        EXPECT_EQ(painter->getNameItem()->pen().widthF(), 2);
        EXPECT_EQ(painter->getNameItem()->brush().color(), color("circuit_line"));
        painter->erase();
    }
}

// A wire shows its states on its line: thicker under the cursor, highlight-coloured when selected, both when hinted.
TEST_F(CanvasWidgetPainterTest, WireHighlightWidths) {
    enum Call { Highlight, Unhighlight, Hoover, SetHint, RemoveHint };
    struct Case {
        const char* name;
        std::vector<Call> calls;
        double boundaryWidth;
        const char* lineColor;
        double lineWidth;
    };
    // For a wire the line shows the state and the boundary stays transparent. Highlight gives the
    // colour at width 4, hoover gives width 6 in the plain colour, a hint gives both. Colour and
    // width are set together, so hoover after highlight loses the highlight colour, and
    // unhighlight also ends a hint.
    const Case cases[] = {
        {"highlight", {Highlight}, 4, "circuit_highlight", 4},
        {"unhighlight", {Highlight, Unhighlight}, 4, "circuit_line", 4},
        {"hoover", {Hoover}, 4, "circuit_line", 6},
        {"hint", {SetHint}, 6, "circuit_highlight", 6},
        {"hint removed", {SetHint, RemoveHint}, 4, "circuit_line", 4},
        {"unhighlight after hint", {SetHint, Unhighlight}, 4, "circuit_line", 4},
        {"hoover after highlight", {Highlight, Hoover}, 4, "circuit_line", 6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto wire = make(CircuitItemsSpec::Wire);
        wire->attributes["length"] = "6";
        wire->attributes["Name"] = "W1";
        // The wire's one line is derived from its length, so the spec has to be updated after the
        // length is set and before painting.
        factory.updateItemSpec(*wire, ProjectSpec());
        auto painter = paintWith<WirePainter>(*wire);
        for (Call call : c.calls) {
            switch (call) {
            case Highlight:
                painter->highlight();
                break;
            case Unhighlight:
                painter->unhighlight();
                break;
            case Hoover:
                painter->hoover();
                break;
            case SetHint:
                painter->setHint();
                break;
            case RemoveHint:
                painter->removeHint();
                break;
            }
        }
        EXPECT_EQ(painter->getBoundary()->pen().color(), QColor(Qt::transparent));
        EXPECT_EQ(painter->getBoundary()->pen().widthF(), c.boundaryWidth);
        ASSERT_EQ(painter->getLineItems().size(), 1u);
        EXPECT_EQ(painter->getLineItems()[0]->pen().color(), color(c.lineColor));
        EXPECT_EQ(painter->getLineItems()[0]->pen().widthF(), c.lineWidth);
        painter->erase();
    }
}

// A wire of length 6 is a 6 by 0.5 strip along its line, turned with it, and never shows a name or texts.
TEST_F(CanvasWidgetPainterTest, WireIsAStripWithoutNameOrTexts) {
    for (const auto& turn : kTurns) {
        SCOPED_TRACE(turn.name);
        auto wire = make(CircuitItemsSpec::Wire);
        wire->attributes["length"] = "6";
        wire->attributes["Name"] = "W1";
        wire->orientation = turn.orientation;
        factory.updateItemSpec(*wire, ProjectSpec());
        // Put in after the update, so it is in the spec when the painter runs and its absence from
        // the drawing is the painter's doing.
        wire->spec.texts = {{0, 0, 0, "stray", ""}};
        auto painter = paintWith<WirePainter>(*wire);
        const bool vertical = turn.orientation.imag() != 0;
        // Length 6 and thickness 0.5 times 8 give 48 by 4 pixels, centred on the wire; a quarter
        // turn swaps them.
        EXPECT_EQ(painter->getBoundary()->rect(), vertical ? QRectF(-2, -24, 4, 48) : QRectF(-24, -2, 48, 4));
        EXPECT_EQ(painter->getNameItem(), nullptr);
        EXPECT_TRUE(painter->getTextItems().empty());
        const QLineF line = painter->getLineItems()[0]->line();
        EXPECT_EQ(line.length(), 48);
        EXPECT_EQ(vertical, line.dx() == 0);
        painter->erase();
    }
}

TEST_F(CanvasWidgetPainterTest, TracesEachLineAndCircleItDraws) {
    ostrel_test::LogCapture log;
    DesignItem item = sampleItem({1, 0});
    auto painter = paintWith<CanvasWidgetPainter>(item);
    // The trace gives the line in the item's own units, before the scaling by 8, with six
    // decimals.
    EXPECT_TRUE(log.contains("Painting line0.000000, -2.000000->0.000000, 2.000000")) << log.text();
    EXPECT_TRUE(log.contains("Painting circle1.000000,0.000000 1.000000 0.000000 90.000000")) << log.text();
}

// Input on the drawing reaches the widget as coming from its painter; a painter destroyed without erasing leaves
// its drawing behind, cut off from it.
TEST_F(CanvasWidgetPainterTest, RelaysHitAreaEventsToItsWidget) {
    DesignItem item = sampleItem({1, 0});
    auto painter = paintWith<CanvasWidgetPainter>(item);
    RecordingWidget widget;
    painter->setController(&widget);

    QGraphicsView view(&scene);
    view.resize(400, 300);
    view.show();
    // Mouse events are sent to the viewport, so the view must be on screen first; the test stops
    // here when it is not.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    // A point of the box off the drawing, and one on the line, whose item passes the press down.
    const QPoint offDrawing = view.mapFromScene(QPointF(160 - 30, 80 + 16));
    // Relative to the box's place at (160, 80), the first point is (-30, 16), inside the 80 by 48
    // box but clear of the line. This one is (0, 0), the middle of the line from (0, -16) to (0,
    // 16).
    const QPoint onLine = view.mapFromScene(QPointF(160, 80));
    QTest::mousePress(view.viewport(), Qt::LeftButton, {}, offDrawing);
    QTest::mouseRelease(view.viewport(), Qt::LeftButton, {}, offDrawing);
    // The other button marks the events of this point, so the expected list tells the two points
    // apart.
    QTest::mousePress(view.viewport(), Qt::RightButton, {}, onLine);
    QTest::mouseRelease(view.viewport(), Qt::RightButton, {}, onLine);
    const std::vector<WidgetEvent> expected = {WidgetEvent::LeftPress, WidgetEvent::LeftRelease,
                                               WidgetEvent::RightPress, WidgetEvent::RightRelease};
    // Hover events may come in between; the presses and releases come in order, all from the painter.
    std::vector<WidgetEvent> clicks;
    for (std::size_t i = 0; i < widget.events.size(); ++i) {
        // Sources and events are pushed in pairs, so one index serves both; hover events have
        // their source checked as well.
        EXPECT_EQ(widget.sources[i], painter.get());
        if (widget.events[i] != WidgetEvent::HoverEnter && widget.events[i] != WidgetEvent::HoverLeave) {
            clicks.push_back(widget.events[i]);
        }
    }
    EXPECT_EQ(clicks, expected);

    const std::size_t before = widget.events.size();
    // Ends the painter without erase(). A press on the six shapes that stay must no longer reach
    // the widget, so its count of events does not grow.
    painter.reset();
    QTest::mousePress(view.viewport(), Qt::LeftButton, {}, offDrawing);
    QTest::mouseRelease(view.viewport(), Qt::LeftButton, {}, offDrawing);
    EXPECT_EQ(widget.events.size(), before);
    EXPECT_EQ(scene.items().size(), 6);
}

} // namespace
