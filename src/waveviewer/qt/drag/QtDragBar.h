#pragma once

#include <QPointF>
#include <QWidget>

#include <functional>

// A thin handle whose vertical drag with the left button is reported as a stream of whole-pixel deltas, down
// positive, in screen pixels: each the movement since the previous report (or the press), truncated toward zero.
// Size, look and limits are the owner's.
class QtDragBar : public QWidget {
    Q_OBJECT

public:
    explicit QtDragBar(QWidget* parent);
    ~QtDragBar() override;

    // The left button went down on the bar and has not come up.
    bool pressed = false;
    // The global pointer position at the press or at the last move handled.
    QPointF lastPosition;
    // Receives each vertical delta; empty until the owner sets it.
    std::function<void(int)> dragCallback;

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
};
