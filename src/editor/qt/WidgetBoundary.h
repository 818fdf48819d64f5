#pragma once

#include <QGraphicsRectItem>
#include <QGraphicsSceneMouseEvent>

#include "editor/qt/PublishingBoundary.h"

// The hit area and root scene item of one circuit widget: the unit square around its origin, which the painter
// scales and places and under which it draws the widget's shapes. It publishes hover, press, release and double
// click to its painter (see PublishingBoundary for the buttons).
class WidgetBoundary : public PublishingBoundary<WidgetBoundary, QGraphicsRectItem, QGraphicsSceneMouseEvent> {
public:
    WidgetBoundary();
    ~WidgetBoundary() override = default;

    // Nothing is drawn while the pen is transparent and there is no fill, which is how most boundaries are: stroking
    // an invisible rectangle cost every frame of a large circuit for nothing.
    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;

protected:
    void hoverEnterEvent(QGraphicsSceneHoverEvent* event) override;
    void hoverLeaveEvent(QGraphicsSceneHoverEvent* event) override;
};
