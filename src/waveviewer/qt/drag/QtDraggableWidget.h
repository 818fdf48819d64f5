#pragma once

#include <QWidget>

#include "core/Observer.h"

// What a grabbed widget reports. None carries the mouse event: a subscriber that needs the pointer reads it itself.
struct QtDraggableWidgetMoveEvent {};
struct QtDraggableWidgetPressEvent {};
struct QtDraggableWidgetRightPressEvent {};
struct QtDraggableWidgetReleaseEvent {};

class QtDraggableWidgetEventSubject : public Subject<QtDraggableWidgetMoveEvent>,
                                      public Subject<QtDraggableWidgetPressEvent>,
                                      public Subject<QtDraggableWidgetRightPressEvent>,
                                      public Subject<QtDraggableWidgetReleaseEvent> {};

// A plain widget that can be grabbed: a left press, moves with the left button held and the left release become
// events, and so does a right press. It shows an open hand, and a closed one while held. It limits nothing and
// knows nothing of what the gestures are for. Its mouse events never travel on to its parent, nor does the
// context-menu request the toolkit makes of a right press: the right press is this widget's own.
class QtDraggableWidget : public QWidget, public QtDraggableWidgetEventSubject {
    Q_OBJECT

public:
    explicit QtDraggableWidget(QWidget* parent = nullptr);
    ~QtDraggableWidget() override;

    // A left press has not been released yet.
    bool pressed = false;

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
};
