#include "waveviewer/qt/lanes/RulerLabel.h"

#include <QPainter>
#include <QPainterPath>

namespace wave_viewer {

RulerLabel::RulerLabel() {
    setFlag(QGraphicsItem::ItemIgnoresTransformations);
}

QRectF RulerLabel::boundingRect() const {
    return QGraphicsSimpleTextItem::boundingRect().translated(GAP, GAP);
}

QPainterPath RulerLabel::shape() const {
    QPainterPath path;
    path.addRect(boundingRect());
    return path;
}

void RulerLabel::paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) {
    // The tick in the view's own pixels: left of the view, the text would be cut by its edge.
    if (painter->worldTransform().map(QPointF(0.0, 0.0)).x() < 0.0) {
        return;
    }
    painter->translate(GAP, GAP);
    QGraphicsSimpleTextItem::paint(painter, option, widget);
}

} // namespace wave_viewer
