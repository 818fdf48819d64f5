#include "editor/qt/InteractiveItems.h"

#include <QGraphicsSceneMouseEvent>

void InteractiveEllipse::mousePressEvent(QGraphicsSceneMouseEvent* event) {
    if (event->button() == Qt::LeftButton) {
        onEvent(this, WidgetEvent::LeftPress);
    } else if (event->button() == Qt::RightButton) {
        onEvent(this, WidgetEvent::RightPress);
    }
    QGraphicsEllipseItem::mousePressEvent(event);
    event->accept();
}

void InteractiveEllipse::mouseReleaseEvent(QGraphicsSceneMouseEvent* event) {
    if (event->button() == Qt::LeftButton) {
        onEvent(this, WidgetEvent::LeftRelease);
    } else if (event->button() == Qt::RightButton) {
        onEvent(this, WidgetEvent::RightRelease);
    }
    QGraphicsEllipseItem::mouseReleaseEvent(event);
    event->accept();
}
