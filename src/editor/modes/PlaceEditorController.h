#pragma once

#include "editor/DesignEditorController.h"

class DesignGraphics;

// Places new items of one catalogue entry, named by the state's item index: a left press places one and returns to
// the move mode, any other press places one and stays, so that several can be placed in a row.
class PlaceEditorController : public DesignEditorController {
public:
    explicit PlaceEditorController(DesignGraphics& graphics) : graphics(graphics) {}
    ~PlaceEditorController() override = default;

    void start(EditorState newState) override;
    void stop() override;
    void receiveEvent(BoardEvent event) override;
    using DesignEditorController::receiveEvent;

    EditorState getState() const { return state; }

private:
    DesignGraphics& graphics;
    EditorState state;
};
