#include "waveviewer/qt/drag/QtDraggableWidget.h"

#include <QContextMenuEvent>
#include <QMouseEvent>

QtDraggableWidget::QtDraggableWidget(QWidget* parent) : QWidget(parent) {
    setCursor(Qt::OpenHandCursor);
}

QtDraggableWidget::~QtDraggableWidget() = default;

// The handlers leave the events accepted, so that none reaches the parent.

void QtDraggableWidget::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) {
        pressed = true;
        setCursor(Qt::ClosedHandCursor);
        Subject<QtDraggableWidgetPressEvent>::notify({});
    } else if (event->button() == Qt::RightButton) {
        Subject<QtDraggableWidgetRightPressEvent>::notify({});
    }
}

void QtDraggableWidget::mouseMoveEvent(QMouseEvent* event) {
    if (pressed && (event->buttons() & Qt::LeftButton) != 0) {
        Subject<QtDraggableWidgetMoveEvent>::notify({});
    }
}

void QtDraggableWidget::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton && pressed) {
        setCursor(Qt::OpenHandCursor);
        pressed = false;
        Subject<QtDraggableWidgetReleaseEvent>::notify({});
    }
}

void QtDraggableWidget::contextMenuEvent(QContextMenuEvent* event) {
    // Whoever hears the right press opens the menu; a parent's menu must not open over it.
    event->accept();
}
