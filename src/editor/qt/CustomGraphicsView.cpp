#include "editor/qt/CustomGraphicsView.h"

#include <QMouseEvent>
#include <QPoint>
#include <QTransform>
#include <QWheelEvent>

#include <cmath>

namespace {

QPoint roundedPoint(const QPointF& position) {
    return {static_cast<int>(std::round(position.x())), static_cast<int>(std::round(position.y()))};
}

// Zoom-in stops once the zoom is above this, zoom-out once it is below the other; at the limits a step is allowed.
// A zoom set from outside beyond them (a large circuit fitted) moves the limit out to it.
constexpr double kZoomInLimit = 3.0;
constexpr double kZoomOutLimit = 0.1;

} // namespace

CustomGraphicsView::CustomGraphicsView(QGraphicsScene* scene, QWidget* parent) : QGraphicsView(scene, parent) {
    setMouseTracking(true);
    setTransformationAnchor(QGraphicsView::NoAnchor);
    setFocusPolicy(Qt::StrongFocus);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setFrameShape(QFrame::NoFrame);
    setRenderHint(QPainter::Antialiasing);
    // Every item of the board sets the pen and brush it draws with and leaves the rest as it found it; saving the
    // painter around each of thousands of items cost a frame several milliseconds.
    setOptimizationFlag(QGraphicsView::DontSavePainterState, true);
}

bool CustomGraphicsView::setZoomSteps(int steps) {
    if (!applyZoomSteps(steps)) {
        return false;
    }
    placedSteps = steps;
    return true;
}

bool CustomGraphicsView::applyZoomSteps(int steps) {
    const double newZoom = std::pow(zoomBase, steps);
    if (!std::isfinite(newZoom) || !(newZoom > 0.0)) {
        return false;
    }
    zoomSteps = steps;
    zoom = newZoom;
    // Back to scale 1 and on to the new zoom in one go; the translation stays, so there is no drift over many steps.
    const QTransform current = transform();
    setTransform(QTransform(zoom, 0.0, 0.0, zoom, current.dx(), current.dy()));
    return true;
}

QPointF CustomGraphicsView::scenePointAt(const QPointF& viewPosition) const {
    return mapToScene(roundedPoint(viewPosition));
}

void CustomGraphicsView::publish(int type, const QPointF& viewPosition, double value) {
    const QPointF scenePoint = scenePointAt(viewPosition);
    onEvent(BoardEvent{static_cast<BoardEventType>(type), {scenePoint.x(), scenePoint.y()}, value});
}

void CustomGraphicsView::mousePressEvent(QMouseEvent* event) {
    QGraphicsView::mousePressEvent(event);
    if (event->isAccepted()) {
        return; // an item of the scene took it
    }
    const auto type = event->button() == Qt::LeftButton ? BoardEventType::LeftPress : BoardEventType::RightPress;
    publish(static_cast<int>(type), event->position(), 0.0);
    event->accept();
}

void CustomGraphicsView::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) {
        publish(static_cast<int>(BoardEventType::LeftRelease), event->position(), 0.0);
        event->accept();
    } else if (event->button() == Qt::RightButton) {
        publish(static_cast<int>(BoardEventType::RightRelease), event->position(), 0.0);
        event->accept();
    }
    QGraphicsView::mouseReleaseEvent(event);
}

void CustomGraphicsView::mouseMoveEvent(QMouseEvent* event) {
    QGraphicsView::mouseMoveEvent(event);
    publish(static_cast<int>(BoardEventType::Move), event->position(), 0.0);
    event->accept();
}

void CustomGraphicsView::wheelEvent(QWheelEvent* event) {
    const QPoint cursor = roundedPoint(event->position());
    const QPointF underCursor = mapToScene(cursor);
    const double delta = event->angleDelta().y();
    const int step = delta > 0 ? 1 : -1;
    // Past a limit the wheel still goes back as far as the zoom set from outside, and no further.
    const bool refused =
        step > 0 ? zoom > kZoomInLimit && zoomSteps >= placedSteps : zoom < kZoomOutLimit && zoomSteps <= placedSteps;
    if (!refused) {
        const QPointF before = mapToScene(cursor);
        if (applyZoomSteps(zoomSteps + step)) {
            const QPointF after = mapToScene(cursor);
            translate(after.x() - before.x(), after.y() - before.y());
        }
    }
    onEvent(BoardEvent{BoardEventType::Wheel, {underCursor.x(), underCursor.y()}, delta});
    event->accept();
}
