#include "editor/qt/painters/SchematicLineItem.h"

#include <QPainter>
#include <QStyle>
#include <QStyleOptionGraphicsItem>

#include "editor/qt/painters/ShapeStamps.h"

namespace {

const QBrush& noBrush() {
    static const QBrush none;
    return none;
}

bool selected(const QStyleOptionGraphicsItem* option) {
    return option != nullptr && (option->state & QStyle::State_Selected);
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
    shownShape = QGraphicsLineItem::shape();
    known = true;
    // The toolkit's rectangle comes from shape(), which now returns the kept one.
    shownBounds = QGraphicsLineItem::boundingRect();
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

void SchematicPathItem::paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) {
    const QPainterPath current = path();
    if (stampShape < 0 || current != stampedPath) {
        stampedPath = current;
        stampShape = painting::shapeId(current);
    }
    if (selected(option) || !painting::drawStamp(*painter, stampShape, QPointF(0, 0), pen(), brush())) {
        QGraphicsPathItem::paint(painter, option, widget);
    }
}
