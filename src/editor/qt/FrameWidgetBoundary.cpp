#include "editor/qt/FrameWidgetBoundary.h"

#include <QEnterEvent>
#include <QMouseEvent>

FrameWidgetBoundary::FrameWidgetBoundary(QWidget* parent) : QWidget(parent) {}

void FrameWidgetBoundary::enterEvent(QEnterEvent* event) {
    onEvent(this, WidgetEvent::HoverEnter);
    QWidget::enterEvent(event);
    event->accept();
}

void FrameWidgetBoundary::leaveEvent(QEvent* event) {
    onEvent(this, WidgetEvent::HoverLeave);
    QWidget::leaveEvent(event);
    event->accept();
}

void FrameWidgetBoundary::mouseDoubleClickEvent(QMouseEvent* event) {
    doubleClicked = true;
    onEvent(this, WidgetEvent::DoubleClick);
    QWidget::mouseDoubleClickEvent(event); // hands the event to mousePressEvent, which swallows it
    event->accept();
}

void FrameWidgetBoundary::mousePressEvent(QMouseEvent* event) {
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
    QWidget::mousePressEvent(event);
    event->accept();
}

void FrameWidgetBoundary::mouseReleaseEvent(QMouseEvent* event) {
    doubleClicked = false;
    if (event->button() == Qt::LeftButton) {
        onEvent(this, WidgetEvent::LeftRelease);
    } else if (event->button() == Qt::RightButton) {
        onEvent(this, WidgetEvent::RightRelease);
    }
    QWidget::mouseReleaseEvent(event);
    event->accept();
}

void FrameWidgetBoundary::mouseMoveEvent(QMouseEvent* event) {
    onEvent(this, WidgetEvent::Move);
    QWidget::mouseMoveEvent(event);
    event->accept();
}
