#pragma once

#include <QScrollArea>
#include <QWidget>

#include <cstdint>

#include "editor/EventPublishers.h"

// The pieces of the dashboard board: its canvas, the scroll area that holds it, and the resize markers.

// The canvas of the dashboard board. It publishes the presses and releases of the left and right buttons and every
// move, at its own whole-pixel positions, wherever no frame, marker or rubber band lies above it. The wheel is
// swallowed, so the board never scrolls.
class CustoFrameView : public QWidget, public BoardEventsPublisher {
public:
    explicit CustoFrameView(QWidget* parent);
    ~CustoFrameView() override = default;

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
};

// The board's scroll area; it keeps a pointer to its canvas.
class ScrollableWhiteboard : public QScrollArea {
public:
    explicit ScrollableWhiteboard(QWidget* parent) : QScrollArea(parent) {}
    ~ScrollableWhiteboard() override = default;

    CustoFrameView* canvas = nullptr;
};

// One 8 by 8 pixel resize handle. A press of any button publishes MarkerPress, a release MarkerRelease, and every
// move over it (button held or not) the marker's own id, which names the edge or corner it drags.
class ResizeMarker : public QWidget, public BoardEventsPublisher {
public:
    ResizeMarker(BoardEventType id, QWidget* parent);
    ~ResizeMarker() override = default;

    BoardEventType getId() const { return id; }
    static constexpr int kSize = 8;

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;

private:
    BoardEventType id;
};
