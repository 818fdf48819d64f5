#include "editor/qt/painters/SchematicLineItem.h"

#include <QPainter>
#include <QStyle>
#include <QStyleOptionGraphicsItem>

#include <map>
#include <tuple>
#include <utility>

#include "editor/qt/painters/ShapeStamps.h"

namespace {

const QBrush& noBrush() {
    static const QBrush none;
    return none;
}

bool selected(const QStyleOptionGraphicsItem* option) {
    return option != nullptr && (option->state & QStyle::State_Selected);
}

// What of a pen the toolkit's shape of a line or a path depends on, once the pen draws at all.
using PenKey = std::tuple<qreal, int, int, qreal>;

PenKey penKey(const QPen& pen) {
    return {pen.widthF(), static_cast<int>(pen.capStyle()), static_cast<int>(pen.joinStyle()), pen.miterLimit()};
}

// Every part of a kind has the same lines and arcs in the same pens, and the toolkit strokes each one anew for its
// shape and bounds, for every part in a first frame: they are kept per line or shape and pen, so that each is worked
// out once. Keyed exactly, so a kept one is what the toolkit would give. GUI thread only, like every painter.
constexpr std::size_t kKeptLimit = 4096;

struct LineShape {
    QPainterPath shape;
    QRectF bounds;
};

std::map<std::tuple<qreal, qreal, qreal, qreal, PenKey>, LineShape>& keptLineShapes() {
    static std::map<std::tuple<qreal, qreal, qreal, qreal, PenKey>, LineShape> kept;
    return kept;
}

std::map<std::pair<int, PenKey>, QRectF>& keptPathBounds() {
    static std::map<std::pair<int, PenKey>, QRectF> kept;
    return kept;
}

} // namespace

void SchematicLineItem::refresh() const {
    const QLineF current = line();
    const QPen currentPen = pen();
    if (known && current == shownLine && currentPen == shownPen) {
        return;
    }
    if (!known || current != shownLine) {
        QPainterPath fromStart;
        fromStart.moveTo(0, 0);
        fromStart.lineTo(current.p2() - current.p1());
        stampShape = painting::shapeId(fromStart);
    }
    shownLine = current;
    shownPen = currentPen;
    const bool keyed = currentPen.style() != Qt::NoPen;
    const auto key = std::make_tuple(current.x1(), current.y1(), current.x2(), current.y2(), penKey(currentPen));
    auto& kept = keptLineShapes();
    if (keyed) {
        const auto found = kept.find(key);
        if (found != kept.end()) {
            shownShape = found->second.shape;
            shownBounds = found->second.bounds;
            known = true;
            return;
        }
    }
    shownShape = QGraphicsLineItem::shape();
    known = true;
    // The toolkit's rectangle comes from shape(), which now returns the kept one.
    shownBounds = QGraphicsLineItem::boundingRect();
    if (keyed) {
        if (kept.size() >= kKeptLimit) {
            kept.clear();
        }
        kept.emplace(key, LineShape{shownShape, shownBounds});
    }
}

QRectF SchematicLineItem::boundingRect() const {
    refresh();
    return shownBounds;
}

QPainterPath SchematicLineItem::shape() const {
    refresh();
    return shownShape;
}

void SchematicLineItem::paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) {
    refresh();
    if (selected(option) || !painting::drawStamp(*painter, stampShape, shownLine.p1(), shownPen, noBrush())) {
        QGraphicsLineItem::paint(painter, option, widget);
    }
}

void SchematicPathItem::refreshShape() const {
    const QPainterPath current = path();
    if (stampShape < 0 || current != stampedPath) {
        stampedPath = current;
        stampShape = painting::shapeId(current);
        boundsKnown = false;
    }
}

QRectF SchematicPathItem::boundingRect() const {
    refreshShape();
    const QPen currentPen = pen();
    if (boundsKnown && currentPen == boundsPen) {
        return bounds;
    }
    boundsPen = currentPen;
    boundsKnown = true;
    if (currentPen.style() == Qt::NoPen) {
        bounds = QGraphicsPathItem::boundingRect();
        return bounds;
    }
    auto& kept = keptPathBounds();
    const auto key = std::make_pair(stampShape, penKey(currentPen));
    const auto found = kept.find(key);
    if (found != kept.end()) {
        bounds = found->second;
        return bounds;
    }
    bounds = QGraphicsPathItem::boundingRect();
    if (kept.size() >= kKeptLimit) {
        kept.clear();
    }
    kept.emplace(key, bounds);
    return bounds;
}

void SchematicPathItem::paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) {
    refreshShape();
    if (selected(option) || !painting::drawStamp(*painter, stampShape, QPointF(0, 0), pen(), brush())) {
        QGraphicsPathItem::paint(painter, option, widget);
    }
}
