/*
 * Sits in front of a watched widget and maps its mouse events to callbacks. eventFilter first
 * picks the callback for the event type and button, then either runs it and swallows the event or
 * lets the event pass. Other buttons, such as the middle one, pick no callback, so their events
 * pass.
 */
#include "widgets/qt/widgets/QtMouseEventsFilter.h"

#include <QMouseEvent>
#include <QWidget>

QtMouseEventsFilter::QtMouseEventsFilter(QWidget* watched) : QObject(nullptr) {
    if (watched != nullptr) {
        watched->installEventFilter(this);
    }
}

bool QtMouseEventsFilter::eventFilter(QObject* watched, QEvent* event) {
    const std::function<void()>* callback = nullptr;
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    // A double click arrives as press, release, double click, release, so leftPressCallback runs
    // twice.
    case QEvent::MouseButtonDblClick: {
        const auto button = static_cast<QMouseEvent*>(event)->button();
        if (button == Qt::LeftButton) {
            callback = &leftPressCallback;
        } else if (button == Qt::RightButton) {
            callback = &rightPressCallback;
        }
        break;
    }
    case QEvent::MouseButtonRelease: {
        const auto button = static_cast<QMouseEvent*>(event)->button();
        if (button == Qt::LeftButton) {
            callback = &leftReleaseCallback;
        } else if (button == Qt::RightButton) {
            callback = &rightReleaseCallback;
        }
        break;
    }
    case QEvent::MouseMove:
        callback = &mouseMoveCallback;
        break;
    default:
        break;
    }
    // A picked callback may still be empty; the widget then gets the event.
    if (callback == nullptr || !*callback) {
        return QObject::eventFilter(watched, event);
    }
    event->accept();
    // Run from a copy: the callback may destroy the widget's owner, and this filter with it.
    const std::function<void()> run = *callback;
    run();
    return true;
}
