#pragma once

#include "editor/DesignEditorController.h"

class CircuitEditorAdapter;
class DesignEditorBase;
class DesignGraphics;
class TileColumn;

// The one-shot verify mode of the circuit editor: checks the circuit as drawn, replaces the tab's message tiles
// with the findings and hands back to the move mode at once.
class VerifyEditorController : public CircuitEditorController {
public:
    VerifyEditorController(DesignGraphics& graphics, TileColumn& tileColumn)
        : graphics(graphics), tileColumn(tileColumn) {}
    ~VerifyEditorController() override = default;

    void start(EditorState state) override;
    void stop() override {}

    void setAdapter(CircuitEditorAdapter* editorAdapter) { adapter = editorAdapter; }
    void setEditor(DesignEditorBase* designEditor) { editor = designEditor; }

private:
    DesignGraphics& graphics;
    TileColumn& tileColumn;
    CircuitEditorAdapter* adapter = nullptr;
    DesignEditorBase* editor = nullptr;
};
