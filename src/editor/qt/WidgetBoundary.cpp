#include "editor/qt/WidgetBoundary.h"

#include <QGraphicsSceneHoverEvent>
#include <QGraphicsSceneMouseEvent>
#include <QPen>

WidgetBoundary::WidgetBoundary() : QGraphicsRectItem(-0.5, -0.5, 1.0, 1.0) {
    setAcceptHoverEvents(true);
    setAcceptedMouseButtons(Qt::AllButtons);
}

void WidgetBoundary::paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) {
    if (pen().color().alpha() == 0 && brush().style() == Qt::NoBrush && !isSelected()) {
        return;
    }
    QGraphicsRectItem::paint(painter, option, widget);
}

void WidgetBoundary::hoverEnterEvent(QGraphicsSceneHoverEvent* event) {
    onEvent(this, WidgetEvent::HoverEnter);
    QGraphicsRectItem::hoverEnterEvent(event);
    event->accept();
}

void WidgetBoundary::hoverLeaveEvent(QGraphicsSceneHoverEvent* event) {
    onEvent(this, WidgetEvent::HoverLeave);
    QGraphicsRectItem::hoverLeaveEvent(event);
    event->accept();
}

void WidgetBoundary::mouseDoubleClickEvent(QGraphicsSceneMouseEvent* event) {
    doubleClicked = true;
    onEvent(this, WidgetEvent::DoubleClick);
    QGraphicsRectItem::mouseDoubleClickEvent(event); // hands the event to mousePressEvent, which swallows it
    event->accept();
}

void WidgetBoundary::mousePressEvent(QGraphicsSceneMouseEvent* event) {
    if (doubleClicked) {
        doubleClicked = false;
        event->accept();
        return;
    }
    if (event->button() == Qt::LeftButton) {
        onEvent(this, WidgetEvent::LeftPress);
    } else if (event->button() == Qt::RightButton) {
        onEvent(this, WidgetEvent::RightPress);
    }
    QGraphicsRectItem::mousePressEvent(event);
    event->accept();
}

void WidgetBoundary::mouseReleaseEvent(QGraphicsSceneMouseEvent* event) {
    doubleClicked = false;
    if (event->button() == Qt::LeftButton) {
        onEvent(this, WidgetEvent::LeftRelease);
    } else if (event->button() == Qt::RightButton) {
        onEvent(this, WidgetEvent::RightRelease);
    }
    QGraphicsRectItem::mouseReleaseEvent(event);
    event->accept();
}
