#pragma once

#include "editor/DesignGraphics.h"
#include "editor/EventPublishers.h"

class NodePainter;

// The graphics layer of a circuit as the editor logic sees it: the widget table, plus the pin and junction markers
// and their events, which it relays to the wire mode.
class CircuitGraphicsBase : public DesignGraphics,
                            public WidgetEventsController<NodePainter*>,
                            public WidgetEventsPublisher<NodePainter*> {
public:
    using DesignGraphics::DesignGraphics;
    ~CircuitGraphicsBase() override = default;

    using DesignGraphics::receiveEvent;
    using WidgetEventsController<NodePainter*>::receiveEvent;
    using DesignGraphics::onEvent;
    using WidgetEventsPublisher<NodePainter*>::onEvent;

    // Marks every pad position again from the widgets' pads.
    virtual void refreshNodes() = 0;
    // Takes every hint of the wire tool off the board.
    virtual void removeAllHints() = 0;

    // The mode that receives node events; null detaches.
    void setNodeController(WidgetEventsController<NodePainter*>* controller) {
        WidgetEventsPublisher<NodePainter*>::setController(controller);
    }
    WidgetEventsController<NodePainter*>* getNodeController() const {
        return WidgetEventsPublisher<NodePainter*>::widgetReceiver;
    }
};
