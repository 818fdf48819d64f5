/*
 * Walks the path's elements in order and keeps the last end point, so that each line element is
 * stroked from there; a move only shifts the start.
 */
#include "waveviewer/qt/lanes/GridPathItem.h"

#include <QPainter>
#include <QPainterPath>

void GridPathItem::paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*) {
    const QPainterPath& lines = path();
    painter->setPen(pen());
    QPointF from;
    for (int i = 0; i < lines.elementCount(); ++i) {
        const QPainterPath::Element element = lines.elementAt(i);
        const QPointF to(element.x, element.y);
        if (element.isLineTo()) {
            painter->drawLine(from, to);
        }
        from = to;
    }
}
