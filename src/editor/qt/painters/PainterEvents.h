#pragma once

#include <cstdint>
#include <utility>

// The events that the painters raise and relay, and the single-receiver links that carry them: from a scene item to
// its painter, from a painter to the widget that owns it. They sit in their own namespace so that they can stand
// beside the editor's own definitions of the same vocabulary until the painters move over to those.
namespace painting {

// An input event on one placed widget. A double click arrives as press, release, DoubleClick, release. Values above
// Move are special requests that the move mode hands to the editor.
enum class WidgetEvent : std::int32_t {
    HoverEnter = 0,
    HoverLeave = 1,
    LeftPress = 2,
    RightPress = 3,
    LeftRelease = 4,
    RightRelease = 5,
    DoubleClick = 6, // any button
    Move = 7,        // dashboard frames only
    Special = 8,     // the corner of a hierarchical sheet: open the sheet's circuit
};

// Receives widget events from sources of type T.
template <typename T> class WidgetEventsController {
public:
    virtual ~WidgetEventsController() = default;
    virtual void receiveEvent(T source, WidgetEvent event) = 0;
};

// Publishes widget events from sources of type T to at most one receiver, which it does not own, at once.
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
    WidgetEventsController<T>* getController() const { return widgetReceiver; }

protected:
    WidgetEventsController<T>* widgetReceiver = nullptr;
};

} // namespace painting
