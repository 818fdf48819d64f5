#pragma once

#include <QGraphicsView>

#include "editor/EventPublishers.h"

// The circuit board's view. It zooms in steps of 1.3 with the wheel, keeping the scene point under the cursor in
// place, between two limits that widen to take in the last zoom set from outside (a fit, a zoomed rectangle), so that
// a step of the wheel can always be undone by a step back; and it publishes the background's presses, releases, moves
// and wheel turns with the scene point under the cursor. A press that an item of the scene takes is not published; its
// release is.
class CustomGraphicsView : public QGraphicsView, public BoardEventsPublisher {
public:
    CustomGraphicsView(QGraphicsScene* scene, QWidget* parent);
    ~CustomGraphicsView() override = default;

    double getZoom() const { return zoom; }
    int getZoomSteps() const { return zoomSteps; }
    double getZoomBase() const { return zoomBase; }
    // Sets the zoom to base^steps. Returns false, changing nothing, when that zoom is not a positive finite number.
    // The wheel may come back to this zoom from either side, also when it lies beyond the wheel's limits.
    bool setZoomSteps(int steps);
    // The scene point under a view position, rounded to whole pixels first (halves away from zero).
    QPointF scenePointAt(const QPointF& viewPosition) const;

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

private:
    void publish(int type, const QPointF& viewPosition, double value);
    bool applyZoomSteps(int steps);

    double zoomBase = 1.3;
    double zoom = 1.0; // always zoomBase^zoomSteps
    int zoomSteps = 0;
    // The steps of the zoom last set from outside.
    int placedSteps = 0;
};
