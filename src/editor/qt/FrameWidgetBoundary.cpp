/*
 * Publishes hover and move events, without a position, before QWidget handles them.
 */
#include "editor/qt/FrameWidgetBoundary.h"

#include <QEnterEvent>

FrameWidgetBoundary::FrameWidgetBoundary(QWidget* parent) : PublishingBoundary(parent) {}

void FrameWidgetBoundary::enterEvent(QEnterEvent* event) {
    publish(WidgetEvent::HoverEnter);
    QWidget::enterEvent(event);
    event->accept();
}

void FrameWidgetBoundary::leaveEvent(QEvent* event) {
    publish(WidgetEvent::HoverLeave);
    QWidget::leaveEvent(event);
    event->accept();
}

void FrameWidgetBoundary::mouseMoveEvent(QMouseEvent* event) {
    publish(WidgetEvent::Move);
    QWidget::mouseMoveEvent(event);
    // QWidget's handler ignores the move; accepting it afterwards keeps it from going on to the
    // parent.
    event->accept();
}
