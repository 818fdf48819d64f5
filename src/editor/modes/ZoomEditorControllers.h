#pragma once

#include "editor/DesignEditorController.h"
#include "model/items/Position.h"

class CircuitEditorAdapter;
class DesignGraphics;

// Fits every item's drawing whole into the circuit board's view, with a margin, then hands back to the move mode. An
// empty circuit is shown at zoom 1 around the origin.
class ZoomFitEditorController : public CircuitEditorController {
public:
    explicit ZoomFitEditorController(DesignGraphics& graphics) : graphics(graphics) {}
    ~ZoomFitEditorController() override = default;

    void start(EditorState state) override;
    void stop() override {}
    void setAdapter(CircuitEditorAdapter* editorAdapter) { adapter = editorAdapter; }

private:
    DesignGraphics& graphics;
    CircuitEditorAdapter* adapter = nullptr;
};

// Fits a rectangle that the user drags on the board into the view, then hands back to the move mode.
class ManualZoomEditorController : public CircuitEditorController {
public:
    explicit ManualZoomEditorController(DesignGraphics& graphics) : graphics(graphics) {}
    ~ManualZoomEditorController() override = default;

    void start(EditorState state) override;
    void stop() override {}
    void keyEvent(KeyEvent) override {}
    void receiveEvent(BoardEvent event) override;
    using CircuitEditorController::receiveEvent;
    void setAdapter(CircuitEditorAdapter* editorAdapter) { adapter = editorAdapter; }

private:
    DesignGraphics& graphics;
    CircuitEditorAdapter* adapter = nullptr;
    bool dragging = false;
    Position<double> pressStart;
};
