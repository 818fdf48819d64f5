/*
 * Sets up a circuit widget's hit rectangle, skips painting it while it would show nothing, and
 * publishes each hover before Qt's own handler runs.
 */
#include "editor/qt/WidgetBoundary.h"

#include <QGraphicsSceneHoverEvent>
#include <QPen>

// From -0.5, one unit wide: it reaches 0.5 to each side, so scaling keeps it centred.
WidgetBoundary::WidgetBoundary() : PublishingBoundary(-0.5, -0.5, 1.0, 1.0) {
    setAcceptHoverEvents(true);
    setAcceptedMouseButtons(Qt::AllButtons);
}

void WidgetBoundary::paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) {
    // A selected boundary is still painted.
    if (pen().color().alpha() == 0 && brush().style() == Qt::NoBrush && !isSelected()) {
        return;
    }
    QGraphicsRectItem::paint(painter, option, widget);
}

void WidgetBoundary::hoverEnterEvent(QGraphicsSceneHoverEvent* event) {
    publish(WidgetEvent::HoverEnter);
    QGraphicsRectItem::hoverEnterEvent(event);
    event->accept();
}

void WidgetBoundary::hoverLeaveEvent(QGraphicsSceneHoverEvent* event) {
    publish(WidgetEvent::HoverLeave);
    QGraphicsRectItem::hoverLeaveEvent(event);
    event->accept();
}
