#pragma once

#include <QGraphicsEllipseItem>
#include <QGraphicsRectItem>

#include "editor/qt/painters/PainterEvents.h"

// The scene items through which a drawing reports input: the hit area of a circuit widget and the markers of a node.
namespace painting {

// The hit area and root scene item of one circuit widget: the unit square around its origin, which the painter
// scales and places and under which it draws the widget's shapes. It publishes hover, press, release and double
// click to its painter; the press that the toolkit derives from a double click is swallowed, so a receiver sees
// press, release, double click, release.
class WidgetBoundary : public QGraphicsRectItem, public WidgetEventsPublisher<WidgetBoundary*> {
public:
    WidgetBoundary();
    ~WidgetBoundary() override = default;

protected:
    void hoverEnterEvent(QGraphicsSceneHoverEvent* event) override;
    void hoverLeaveEvent(QGraphicsSceneHoverEvent* event) override;
    void mouseDoubleClickEvent(QGraphicsSceneMouseEvent* event) override;
    void mousePressEvent(QGraphicsSceneMouseEvent* event) override;
    void mouseReleaseEvent(QGraphicsSceneMouseEvent* event) override;

private:
    bool doubleClicked = false;
};

// The square marker of a pin: no handlers of its own, it publishes nothing.
class InteractiveRect : public QGraphicsRectItem, public WidgetEventsPublisher<InteractiveRect*> {
public:
    using QGraphicsRectItem::QGraphicsRectItem;
    ~InteractiveRect() override = default;
};

// The circular marker of a node (a junction dot or the wire tool's hint circle). It publishes presses and releases
// of the left and right buttons; a press makes it the mouse grabber, so its release comes back to it.
class InteractiveEllipse : public QGraphicsEllipseItem, public WidgetEventsPublisher<InteractiveEllipse*> {
public:
    using QGraphicsEllipseItem::QGraphicsEllipseItem;
    ~InteractiveEllipse() override = default;

protected:
    void mousePressEvent(QGraphicsSceneMouseEvent* event) override;
    void mouseReleaseEvent(QGraphicsSceneMouseEvent* event) override;
};

} // namespace painting
