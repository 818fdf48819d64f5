#pragma once

#include <QGraphicsEllipseItem>
#include <QGraphicsRectItem>

#include "editor/EventPublishers.h"

// The markers are drawn from stamps (see painters/ShapeStamps.h) where a stamp gives the same picture, and not at all
// while both pen and fill are transparent: a board shows a marker on every pin, most of them unseen.

// The square marker of a pin. It has no handlers of its own and publishes nothing.
class InteractiveRect : public QGraphicsRectItem, public WidgetEventsPublisher<InteractiveRect*> {
public:
    using QGraphicsRectItem::QGraphicsRectItem;
    ~InteractiveRect() override = default;

    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;

private:
    QRectF stampedRect;
    int stampShape = -1;
};

// The circular marker of a node (a junction dot or the wire tool's hint circle). It publishes presses and releases
// of the left and right buttons; a press makes it the mouse grabber, so its release comes back to it.
class InteractiveEllipse : public QGraphicsEllipseItem, public WidgetEventsPublisher<InteractiveEllipse*> {
public:
    using QGraphicsEllipseItem::QGraphicsEllipseItem;
    ~InteractiveEllipse() override = default;

    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;

protected:
    void mousePressEvent(QGraphicsSceneMouseEvent* event) override;
    void mouseReleaseEvent(QGraphicsSceneMouseEvent* event) override;

private:
    QRectF stampedRect;
    int stampShape = -1;
};
