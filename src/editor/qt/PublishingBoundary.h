#pragma once

#include <Qt>

#include "editor/EventPublishers.h"

// What a widget's boundary publishes to its painter of the mouse's buttons, shared by the frame of a dashboard widget
// (a QWidget) and the hit area of a circuit widget (a scene item): press and release of the left and right buttons,
// and double click. A double click is published as DoubleClick alone: the press that the toolkit derives from it is
// swallowed, so a receiver sees press, release, double click, release. Every event but the swallowed press goes on to
// the toolkit's own handler, and each is accepted.
//
// `Self` is the boundary, the source its events name; `Base` the toolkit's class it is, whose mouse handlers take a
// `MouseEvent`. The boundary publishes its hovers itself (the toolkit names those handlers differently for widgets and
// scene items), through `publish`.
template <typename Self, typename Base, typename MouseEvent>
class PublishingBoundary : public Base, public WidgetEventsPublisher<Self*> {
public:
    using Base::Base;

protected:
    void publish(WidgetEvent event) { this->onEvent(static_cast<Self*>(this), event); }

    void mouseDoubleClickEvent(MouseEvent* event) override {
        doubleClicked = true;
        publish(WidgetEvent::DoubleClick);
        Base::mouseDoubleClickEvent(event); // hands the event to mousePressEvent, which swallows it
        event->accept();
    }

    void mousePressEvent(MouseEvent* event) override {
        if (doubleClicked) {
            doubleClicked = false;
            event->accept();
            return;
        }
        publishButton(event->button(), WidgetEvent::LeftPress, WidgetEvent::RightPress);
        Base::mousePressEvent(event);
        event->accept();
    }

    void mouseReleaseEvent(MouseEvent* event) override {
        doubleClicked = false;
        publishButton(event->button(), WidgetEvent::LeftRelease, WidgetEvent::RightRelease);
        Base::mouseReleaseEvent(event);
        event->accept();
    }

private:
    // The left button's event or the right one's; nothing for the other buttons.
    void publishButton(Qt::MouseButton button, WidgetEvent left, WidgetEvent right) {
        if (button == Qt::LeftButton) {
            publish(left);
        } else if (button == Qt::RightButton) {
            publish(right);
        }
    }

    bool doubleClicked = false;
};
