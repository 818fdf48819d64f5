#pragma once

#include <QFrame>
#include <QPoint>
#include <QPointer>
#include <QString>
#include <QVBoxLayout>

#include "waveviewer/qt/drag/QtDragOrderable.h"

// Reorders the viewer's lanes by dragging: a press makes a picture of the lane, the first move shows it over the lane
// and covers the lane's own place, and the lane jumps to another place of the layout as soon as the picture passes
// the middle of another lane. The layout's last item is never a lane and never a target.
class QtDragLayoutController {
public:
    QtDragLayoutController(QVBoxLayout* layout, QString frameColor);
    virtual ~QtDragLayoutController();
    QtDragLayoutController(const QtDragLayoutController&) = delete;
    QtDragLayoutController& operator=(const QtDragLayoutController&) = delete;

    void press(QtDragOrderable* lane);
    // `global` is the cursor's global position.
    void drag(QtDragOrderable* lane, QPoint global);
    void release(QtDragOrderable* lane);

    bool dragging = false;
    // Each press's picture replaces the previous one, which is deleted.
    QPointer<QFrame> floatingFrame;
    QPointer<QVBoxLayout> layout;
    QPoint grabOffset;
    QString frameColor;
};
