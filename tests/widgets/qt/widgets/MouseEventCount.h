#pragma once

#include <QEvent>
#include <QObject>

namespace ostrel_test {

// Counts the mouse presses, releases, double clicks and moves that reach the widgets it watches: what a label let
// get past it to its parent.
class MouseEventCount : public QObject {
public:
    int events = 0;
    bool eventFilter(QObject*, QEvent* event) override {
        switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::MouseMove:
            ++events;
            break;
        default:
            break;
        }
        return false;
    }
};

} // namespace ostrel_test
