#pragma once

#include <string>
#include <utility>

#include "editor/EditorEvents.h"

// Single-receiver publishers: each publisher hands its events at once to at most one receiver, which it does not
// own. There is no queue; the only deferral on the way to an editing mode is made by the graphics layer.

class NodePainter;

// Receives board events.
class BoardEventsController {
public:
    virtual ~BoardEventsController() = default;
    virtual void receiveEvent(BoardEvent) {}
};

// Publishes board events to one receiver.
class BoardEventsPublisher {
public:
    virtual ~BoardEventsPublisher() = default;
    // Replaces the receiver; null detaches it.
    virtual void setController(BoardEventsController* receiver) { boardReceiver = receiver; }
    // Calls the receiver at once; does nothing without one.
    virtual void onEvent(BoardEvent event) {
        if (boardReceiver != nullptr) {
            boardReceiver->receiveEvent(event);
        }
    }

protected:
    BoardEventsController* boardReceiver = nullptr;
};

// Receives widget events from sources of type T. Every receiver of pointer sources handles them itself; receivers
// by item name and of node painters may leave the default, which does nothing.
template <typename T> class WidgetEventsController {
public:
    virtual ~WidgetEventsController() = default;
    virtual void receiveEvent(T source, WidgetEvent event) = 0;
};

template <> class WidgetEventsController<std::string> {
public:
    virtual ~WidgetEventsController() = default;
    virtual void receiveEvent(std::string, WidgetEvent) {}
};

template <> class WidgetEventsController<NodePainter*> {
public:
    virtual ~WidgetEventsController() = default;
    virtual void receiveEvent(NodePainter*, WidgetEvent) {}
};

// Publishes widget events from sources of type T to one receiver.
template <typename T> class WidgetEventsPublisher {
public:
    virtual ~WidgetEventsPublisher() = default;
    // Replaces the receiver; null detaches it.
    virtual void setController(WidgetEventsController<T>* receiver) { widgetReceiver = receiver; }
    // Calls the receiver at once; does nothing without one.
    virtual void onEvent(T source, WidgetEvent event) {
        if (widgetReceiver != nullptr) {
            widgetReceiver->receiveEvent(std::move(source), event);
        }
    }

protected:
    WidgetEventsController<T>* widgetReceiver = nullptr;
};
