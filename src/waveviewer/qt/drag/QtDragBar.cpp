#include "waveviewer/qt/drag/QtDragBar.h"

#include <QMouseEvent>

QtDragBar::QtDragBar(QWidget* parent) : QWidget(parent) {
    setCursor(Qt::SplitVCursor);
}

QtDragBar::~QtDragBar() = default;

void QtDragBar::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) {
        pressed = true;
        lastPosition = event->globalPosition();
    }
}

void QtDragBar::mouseMoveEvent(QMouseEvent* event) {
    if (!pressed || (event->buttons() & Qt::LeftButton) == 0) {
        return;
    }
    const QPointF position = event->globalPosition();
    const double dy = position.y() - lastPosition.y();
    // Recorded before the report, so that nothing of the bar is touched after its owner has acted on it.
    lastPosition = position;
    if (dragCallback) {
        dragCallback(static_cast<int>(dy));
    }
}

void QtDragBar::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton && pressed) {
        pressed = false;
    }
}
