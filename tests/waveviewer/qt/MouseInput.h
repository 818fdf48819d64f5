#pragma once

#include <QApplication>
#include <QMouseEvent>
#include <QPoint>
#include <QPointF>
#include <QWheelEvent>
#include <QWidget>

// Mouse events handed straight to a widget, as the toolkit delivers them (an event that the widget leaves unaccepted
// travels on to its parents), without moving the display's shared pointer.
namespace mouse_input {

inline void send(QWidget* widget, QEvent::Type type, Qt::MouseButton button, Qt::MouseButtons held,
                 QPointF global = QPointF(1, 1)) {
    const QPointF local = widget->mapFromGlobal(global);
    QMouseEvent event(type, local, global, button, held, Qt::NoModifier);
    QApplication::sendEvent(widget, &event);
}

// A press of `button` with `alsoHeld` already down.
inline void press(QWidget* widget, Qt::MouseButton button = Qt::LeftButton, Qt::MouseButtons alsoHeld = {},
                  QPointF global = QPointF(1, 1)) {
    send(widget, QEvent::MouseButtonPress, button, alsoHeld | button, global);
}

inline void release(QWidget* widget, Qt::MouseButton button = Qt::LeftButton, Qt::MouseButtons stillHeld = {},
                    QPointF global = QPointF(1, 1)) {
    send(widget, QEvent::MouseButtonRelease, button, stillHeld, global);
}

inline void move(QWidget* widget, Qt::MouseButtons held, QPointF global = QPointF(1, 1)) {
    send(widget, QEvent::MouseMove, Qt::NoButton, held, global);
}

// Notches of the mouse wheel (+ away from the user) at a point of the widget, one event each.
inline void turnWheel(QWidget* widget, QPointF at, int notches) {
    const int step = notches > 0 ? 120 : -120;
    for (int n = 0; n < (notches > 0 ? notches : -notches); ++n) {
        QWheelEvent event(at, widget->mapToGlobal(at), QPoint(), QPoint(0, step), Qt::NoButton, Qt::NoModifier,
                          Qt::NoScrollPhase, false);
        QApplication::sendEvent(widget, &event);
    }
}

} // namespace mouse_input
