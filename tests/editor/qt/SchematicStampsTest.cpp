#include <gtest/gtest.h>

#include <QGraphicsLineItem>
#include <QImage>
#include <QPainter>
#include <QPicture>

#include <algorithm>
#include <cstdlib>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "PainterFixture.h"
#include "editor/qt/painters/CircuitPainters.h"
#include "editor/qt/painters/NodePainter.h"
#include "editor/qt/painters/SchematicLineItem.h"
#include "editor/qt/painters/SchematicTextItem.h"
#include "editor/qt/painters/ShapeStamps.h"

using painter_test::color;
using painter_test::PainterTest;
using painter_test::theme;

namespace {

struct Difference {
    int largest = 0; // the largest difference of a colour channel
    long marked = 0; // pixels differing by more than an eighth of the range
    long inked = 0;  // pixels of the reference that are not background
};

Difference compare(const QImage& drawn, const QImage& reference, QRgb background) {
    Difference d;
    for (int y = 0; y < reference.height(); ++y) {
        for (int x = 0; x < reference.width(); ++x) {
            const QRgb a = drawn.pixel(x, y);
            const QRgb b = reference.pixel(x, y);
            const int channel =
                std::max({std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)), std::abs(qBlue(a) - qBlue(b))});
            d.largest = std::max(d.largest, channel);
            d.marked += channel > 32 ? 1 : 0;
            d.inked += b != background ? 1 : 0;
        }
    }
    return d;
}

// Parts of several kinds under every quarter turn, with their names and values, a kind whose text is turned, and
// the markers of their pins, rendered on a raster image (from stamps) and through a recording replayed on one (the
// shapes drawn directly), at board zooms from far out to close in and off the pixel grid.
class SchematicStampsTest : public PainterTest {
protected:
    SchematicStampsTest() { scene.setBackgroundBrush(color("circuit_background")); }

    DesignItem& place(std::unique_ptr<DesignItem> made, double x, double y, std::complex<double> turn) {
        DesignItem& item = items.emplace_back(*made);
        item.x = x;
        item.y = y;
        item.orientation = turn;
        item.attributes["Name"] = item.spec.shortName + std::to_string(items.size());
        item.attributes["ShowValue"] = "true";
        painters.push_back(createCircuitPainter(item.spec.typeName, scene, theme(), mPx));
        painters.back()->setItem(&item);
        painters.back()->paint();
        return item;
    }

    // The scene's design rectangle drawn at that zoom, its top left that far off the pixel grid.
    QImage render(double zoom, QPointF offset, bool direct) {
        const QRectF source = scene.itemsBoundingRect().adjusted(-10, -10, 10, 10);
        const QSize size = (source.size() * zoom).toSize() + QSize(2, 2);
        QImage image(size, QImage::Format_ARGB32_Premultiplied);
        image.fill(color("circuit_background"));
        const QRectF target(offset, source.size() * zoom);
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        if (direct) {
            QPicture recording;
            QPainter recorder(&recording);
            recorder.setRenderHint(QPainter::Antialiasing);
            scene.render(&recorder, target, source, Qt::IgnoreAspectRatio);
            recorder.end();
            painter.drawPicture(0, 0, recording);
        } else {
            scene.render(&painter, target, source, Qt::IgnoreAspectRatio);
        }
        return image;
    }

    void expectSamePictures(const char* state) {
        const double zooms[] = {0.122, 0.35, 1.0, 1.69};
        const QPointF offsets[] = {{0, 0}, {0.37, 0.81}};
        for (double zoom : zooms) {
            for (QPointF offset : offsets) {
                SCOPED_TRACE(std::string(state) + " zoom " + std::to_string(zoom) + " offset " +
                             std::to_string(offset.x()));
                painting::clearStamps();
                const QImage stamped = render(zoom, offset, false);
                EXPECT_GT(painting::stampCount(), 0u);
                const QImage direct = render(zoom, offset, true);
                const Difference d = compare(stamped, direct, color("circuit_background").rgb());
                ASSERT_GT(d.inked, 0);
                // Edges may differ by the eighth of a pixel a stamp's place is kept to, nothing moves or goes.
                EXPECT_LE(d.largest, 96);
                EXPECT_LE(d.marked * 50, d.inked) << d.marked << " of " << d.inked << " inked pixels";
            }
        }
    }

    double mPx = theme().getmPx();
    std::deque<DesignItem> items;
    std::vector<std::unique_ptr<CanvasWidgetPainter>> painters;
    std::vector<std::unique_ptr<NodePainter>> nodes;
};

TEST_F(SchematicStampsTest, StampedBoardLooksAsDrawnDirectly) {
    const CircuitItemsSpec::ID kinds[] = {
        CircuitItemsSpec::Resistor, CircuitItemsSpec::Inductor,  CircuitItemsSpec::Capacitor, CircuitItemsSpec::Diode,
        CircuitItemsSpec::Mosfet,   CircuitItemsSpec::VoltageDC, CircuitItemsSpec::Ground,    CircuitItemsSpec::Label};
    const std::complex<double> turns[] = {{1, 0}, {0, 1}, {-1, 0}, {0, -1}};
    for (std::size_t k = 0; k < std::size(kinds); ++k) {
        for (std::size_t t = 0; t < 4; ++t) {
            place(make(kinds[k]), static_cast<double>(t) * 30.0, static_cast<double>(k) * 30.0, turns[t]);
        }
    }
    // A text of its own turned by 30 degrees, drawn from its outline.
    auto turnedText = std::make_unique<DesignItem>();
    turnedText->spec.typeName = "Sample";
    turnedText->spec.width = 10;
    turnedText->spec.height = 6;
    turnedText->spec.lines = {{-5, 0, 5, 0}};
    turnedText->spec.texts = {{1, 1, 30, "Q7", ""}};
    DesignItem& sample = place(std::move(turnedText), 130, 0, {1, 0});
    // An open pin, a plain connection (drawn but not seen) and a junction.
    nodes.push_back(std::make_unique<NodePainter>(&scene, &theme(), Position<double>{130, 20}, 1));
    nodes.push_back(std::make_unique<NodePainter>(&scene, &theme(), Position<double>{130, 30}, 2));
    nodes.push_back(std::make_unique<NodePainter>(&scene, &theme(), Position<double>{130, 40}, 3));

    expectSamePictures("plain");
    auto* turned = dynamic_cast<SchematicTextItem*>(painters.back()->getTextItems().at(0));
    ASSERT_NE(turned, nullptr);
    EXPECT_FALSE(turned->lastPaintUsedStamps());
    auto* name = dynamic_cast<SchematicTextItem*>(painters.front()->getNameItem());
    ASSERT_NE(name, nullptr);
    EXPECT_EQ(name->getText(), "R1");

    // Colours and widths changed after the first frames: the stamps of the new pens are drawn, not the old ones.
    painters[0]->setHint();
    painters[5]->highlight();
    painters[9]->hoover();
    nodes[1]->showHint();
    sample.attributes["Name"] = "renamed";
    painters.back()->paint();
    expectSamePictures("changed");
}

// A line keeps its shape and bounds only while its line and pen stay: each change gives the toolkit's own again.
TEST_F(SchematicStampsTest, LineBoundsFollowLineAndPen) {
    SchematicLineItem kept(0, 0, 40, 0);
    QGraphicsLineItem plain(0, 0, 40, 0);
    struct Step {
        const char* name;
        QLineF line;
        double width;
        Qt::PenCapStyle cap;
    };
    const Step steps[] = {
        {"first", {0, 0, 40, 0}, 4, Qt::RoundCap},     {"longer", {0, 0, 80, 0}, 4, Qt::RoundCap},
        {"wider", {0, 0, 80, 0}, 10, Qt::RoundCap},    {"square cap", {0, 0, 80, 0}, 10, Qt::SquareCap},
        {"slanted", {-5, 3, 20, 60}, 10, Qt::FlatCap}, {"hairline", {-5, 3, 20, 60}, 0, Qt::FlatCap},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        QPen pen = painting::roundPen(Qt::black, step.width);
        pen.setCapStyle(step.cap);
        for (QGraphicsLineItem* item : {static_cast<QGraphicsLineItem*>(&kept), &plain}) {
            item->setLine(step.line);
            item->setPen(pen);
        }
        EXPECT_EQ(kept.boundingRect(), plain.boundingRect());
        EXPECT_EQ(kept.shape(), plain.shape());
        // Asked again, unchanged.
        EXPECT_EQ(kept.boundingRect(), plain.boundingRect());
    }
}

// Lines of one place and pen share their kept shape and bounds: each is still the toolkit's for its own line and pen,
// whichever line asked first and whatever pen another line of the place has.
TEST_F(SchematicStampsTest, LinesOfOnePlaceGetTheToolkitsBounds) {
    const QPen pens[] = {painting::roundPen(Qt::black, 4), painting::roundPen(Qt::red, 4),
                         painting::roundPen(Qt::black, 7), QPen(Qt::NoPen)};
    std::vector<std::unique_ptr<SchematicLineItem>> lines;
    for (const QPen& pen : pens) {
        for (int copy = 0; copy < 2; ++copy) {
            SCOPED_TRACE("pen width " + std::to_string(pen.widthF()) + " copy " + std::to_string(copy));
            auto& line = lines.emplace_back(std::make_unique<SchematicLineItem>(-10, 0, 10, 0));
            line->setPen(pen);
            QGraphicsLineItem plain(-10, 0, 10, 0);
            plain.setPen(pen);
            EXPECT_EQ(line->boundingRect(), plain.boundingRect());
            EXPECT_EQ(line->shape(), plain.shape());
        }
    }
    // The first line moved: its own bounds follow, the others' stay.
    lines[0]->setLine(0, -3, 0, 30);
    QGraphicsLineItem moved(0, -3, 0, 30);
    moved.setPen(pens[0]);
    EXPECT_EQ(lines[0]->boundingRect(), moved.boundingRect());
    QGraphicsLineItem staying(-10, 0, 10, 0);
    staying.setPen(pens[0]);
    EXPECT_EQ(lines[1]->boundingRect(), staying.boundingRect());
}

// An outline's bounds follow its path and pen as the toolkit's path item's do.
TEST_F(SchematicStampsTest, PathBoundsFollowPathAndPen) {
    QPainterPath arc;
    arc.arcMoveTo(QRectF(-8, -8, 16, 16), 30);
    arc.arcTo(QRectF(-8, -8, 16, 16), 30, 240);
    QPainterPath wider;
    wider.arcMoveTo(QRectF(-20, -8, 40, 16), 0);
    wider.arcTo(QRectF(-20, -8, 40, 16), 0, 180);
    SchematicPathItem kept(arc);
    SchematicPathItem other(arc);
    QGraphicsPathItem plain(arc);
    struct Step {
        const char* name;
        const QPainterPath* path;
        QPen pen;
    };
    QPen mitred = painting::roundPen(Qt::black, 6);
    mitred.setJoinStyle(Qt::MiterJoin);
    mitred.setCapStyle(Qt::FlatCap);
    const Step steps[] = {{"round", &arc, painting::roundPen(Qt::black, 4)},
                          {"other colour", &arc, painting::roundPen(Qt::blue, 4)},
                          {"mitred", &arc, mitred},
                          {"hairline", &arc, painting::roundPen(Qt::black, 0)},
                          {"no pen", &arc, QPen(Qt::NoPen)},
                          {"wider", &wider, painting::roundPen(Qt::black, 4)},
                          {"back", &arc, painting::roundPen(Qt::black, 4)}};
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        for (QGraphicsPathItem* item : {static_cast<QGraphicsPathItem*>(&kept), &plain}) {
            item->setPath(*step.path);
            item->setPen(step.pen);
        }
        EXPECT_EQ(kept.boundingRect(), plain.boundingRect());
        // Asked again, unchanged; and another item of the same outline and pen has the same.
        EXPECT_EQ(kept.boundingRect(), plain.boundingRect());
        other.setPath(*step.path);
        other.setPen(step.pen);
        EXPECT_EQ(other.boundingRect(), plain.boundingRect());
    }
}

TEST_F(SchematicStampsTest, EqualOutlinesShareOneShape) {
    QPainterPath a;
    a.moveTo(0, 0);
    a.lineTo(3, 4);
    QPainterPath b;
    b.moveTo(0, 0);
    b.lineTo(3, 4);
    QPainterPath longer;
    longer.moveTo(0, 0);
    longer.lineTo(3, 5);
    QPainterPath winding = a;
    winding.setFillRule(Qt::WindingFill);
    EXPECT_EQ(painting::shapeId(a), painting::shapeId(b));
    EXPECT_NE(painting::shapeId(a), painting::shapeId(longer));
    EXPECT_NE(painting::shapeId(a), painting::shapeId(winding));
    EXPECT_EQ(painting::shapeOutline(painting::shapeId(longer)), longer);
}

} // namespace
