#include "editor/qt/painters/SchematicLineItem.h"

void SchematicLineItem::refresh() const {
    const QLineF current = line();
    const QPen currentPen = pen();
    if (known && current == shownLine && currentPen == shownPen) {
        return;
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
