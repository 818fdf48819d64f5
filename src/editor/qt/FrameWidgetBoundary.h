#pragma once

#include <QMouseEvent>
#include <QWidget>

#include "editor/qt/PublishingBoundary.h"

// The frame of one dashboard widget, placed by its painter in the board's scroll area. It publishes hover, press,
// release, double click and move to the painter (see PublishingBoundary for the buttons).
class FrameWidgetBoundary : public PublishingBoundary<FrameWidgetBoundary, QWidget, QMouseEvent> {
public:
    explicit FrameWidgetBoundary(QWidget* parent);
    ~FrameWidgetBoundary() override = default;

protected:
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
};
