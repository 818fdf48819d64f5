#pragma once

#include <string>

#include "editor/EditorEvents.h"
#include "editor/EventPublishers.h"

// One editing mode. The editor stops the current mode before it starts the next one, also when the same mode is
// asked for again; between start and stop the mode receives the widget events (by item name) and the board events
// of its graphics layer, and the key events that the editor's shortcuts did not take. Controllers belong to their
// tab, which registers them by mode.
class DesignEditorController : public WidgetEventsController<std::string>, public BoardEventsController {
public:
    ~DesignEditorController() override = default;
    // A widget event; `name` is the item's "Name" parameter.
    void receiveEvent(std::string, WidgetEvent) override {}
    // The controller becomes current with the whole requested state.
    virtual void start(EditorState state) = 0;
    // The controller stops being current.
    virtual void stop() = 0;
    virtual void keyEvent(KeyEvent) {}
    // The editor built the widgets again from the document, current mode or not: a built widget has no highlight, so
    // a mode that marks widgets by name marks them again.
    virtual void widgetsRebuilt() {}
    using BoardEventsController::receiveEvent;
};

// An editing mode of the circuit tab, which may also receive the events of pin and junction nodes. The circuit
// editor routes them to the wire mode only.
class CircuitEditorController : public DesignEditorController, public WidgetEventsController<NodePainter*> {
public:
    ~CircuitEditorController() override = default;
    using DesignEditorController::receiveEvent;
    using WidgetEventsController<NodePainter*>::receiveEvent;
};
