/*
 * Turns Qt mouse events on the dashboard's canvas and resize markers into BoardEvents and hands
 * them to onEvent. Positions are in the coordinates of the widget that got the event, rounded to
 * whole pixels. QWidget's own mouse and wheel handlers mark an event as ignored, so accept() has
 * to come after them to keep the event from going on to the parent.
 */
#include "editor/qt/DashboardParts.h"

#include <QMouseEvent>
#include <QWheelEvent>

#include <cmath>

namespace {

// Halves go away from zero: 2.5 becomes 3 and -2.5 becomes -3.
Position<double> rounded(const QPointF& position) {
    return {std::round(position.x()), std::round(position.y())};
}

} // namespace

CustoFrameView::CustoFrameView(QWidget* parent) : QWidget(parent) {}

void CustoFrameView::mousePressEvent(QMouseEvent* event) {
    QWidget::mousePressEvent(event);
    // Other buttons match neither branch, so nothing is published and the event stays ignored,
    // which lets Qt offer it to the parent.
    if (event->button() == Qt::LeftButton) {
        onEvent(BoardEvent{BoardEventType::LeftPress, rounded(event->position()), 0.0});
        event->accept();
    } else if (event->button() == Qt::RightButton) {
        onEvent(BoardEvent{BoardEventType::RightPress, rounded(event->position()), 0.0});
        event->accept();
    }
}

void CustoFrameView::mouseReleaseEvent(QMouseEvent* event) {
    QWidget::mouseReleaseEvent(event);
    if (event->button() == Qt::LeftButton) {
        onEvent(BoardEvent{BoardEventType::LeftRelease, rounded(event->position()), 0.0});
        event->accept();
    } else if (event->button() == Qt::RightButton) {
        onEvent(BoardEvent{BoardEventType::RightRelease, rounded(event->position()), 0.0});
        event->accept();
    }
}

void CustoFrameView::mouseMoveEvent(QMouseEvent* event) {
    onEvent(BoardEvent{BoardEventType::Move, rounded(event->position()), 0.0});
    event->accept();
}

void CustoFrameView::wheelEvent(QWheelEvent* event) {
    QWidget::wheelEvent(event);
    event->accept(); // the scroll area would scroll otherwise
}

ResizeMarker::ResizeMarker(BoardEventType id, QWidget* parent) : QWidget(parent), id(id) {
    setFixedSize(kSize, kSize);
    // Without tracking, Qt would send moves only while a button is held.
    setMouseTracking(true);
    setCursor(Qt::SizeAllCursor);
    setAttribute(Qt::WA_StyledBackground, true); // its look is a style-sheet background
}

void ResizeMarker::mousePressEvent(QMouseEvent* event) {
    QWidget::mousePressEvent(event);
    event->accept();
    onEvent(BoardEvent{BoardEventType::MarkerPress, rounded(event->position()), 0.0});
}

void ResizeMarker::mouseReleaseEvent(QMouseEvent* event) {
    onEvent(BoardEvent{BoardEventType::MarkerRelease, rounded(event->position()), 0.0});
    event->accept();
    QWidget::mouseReleaseEvent(event);
    event->accept(); // handled here; the scroll area behind has no use for it
}

void ResizeMarker::mouseMoveEvent(QMouseEvent* event) {
    // Qt keeps sending moves here while a button is held, even with the cursor outside the marker,
    // so the position can be negative or above kSize.
    onEvent(BoardEvent{id, rounded(event->position()), 0.0});
    event->accept();
    QWidget::mouseMoveEvent(event);
    event->accept();
}
