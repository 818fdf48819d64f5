#pragma once

#include <QWidget>

#include "editor/EventPublishers.h"

// The frame of one dashboard widget, placed by its painter in the board's scroll area. It publishes hover, press,
// release, double click and move to the painter. A double click is published as DoubleClick alone: the press that
// the toolkit derives from it is swallowed, so a receiver sees press, release, double click, release.
class FrameWidgetBoundary : public QWidget, public WidgetEventsPublisher<FrameWidgetBoundary*> {
public:
    explicit FrameWidgetBoundary(QWidget* parent);
    ~FrameWidgetBoundary() override = default;

protected:
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;

private:
    bool doubleClicked = false;
};
