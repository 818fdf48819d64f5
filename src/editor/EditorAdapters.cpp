/*
 * Sorts the key events of both editor tabs: the shared shortcuts are tried first, then the circuit
 * tab's own, and a key that none of them takes goes to the current mode's controller.
 */
#include "editor/EditorAdapters.h"

#include "editor/DesignEditor.h"

namespace {

constexpr std::int32_t kModeMove = 0;
constexpr std::int32_t kModeWire = 1;
constexpr std::int32_t kModeZoomFit = 3;

bool isPress(const KeyEvent& key) {
    return !key.released;
}

// A key that arrives while no controller is current is dropped.
void toController(DesignEditor& editor, const KeyEvent& key) {
    if (DesignEditorController* controller = editor.getCurrentController()) {
        controller->keyEvent(key);
    }
}

// The keys both tabs share; true when the key was taken.
bool sharedShortcut(DesignEditor& editor, const KeyEvent& key) {
    // Only the press is taken; the release returns false and goes on to the mode's controller.
    if (key.code == KeyCode::Escape) {
        if (!isPress(key)) {
            return false;
        }
        editor.setState({kModeMove, 0});
        return true;
    }
    // The modifiers must equal Control exactly: Control+Shift+Z carries 2 + 1 = 3, so it is no
    // undo and returns false.
    if (key.modifiers != KeyModifier::Control || !isPress(key)) {
        return false;
    }
    if (key.code == KeyCode::letter('Z') || key.code == KeyCode::letter('Y')) {
        editor.setState({kModeMove, 0});
        // True steps back (Z), false forward (Y).
        editor.stepHistory(key.code == KeyCode::letter('Z'));
        return true;
    }
    return false;
}

} // namespace

void CircuitEditorAdapter::setState(EditorState state) {
    editor->setState(state);
}

void CircuitEditorAdapter::getKeyEvent(KeyEvent key) {
    if (sharedShortcut(*editor, key)) {
        return;
    }
    // Releases of W and F fail this test and reach the controller, though their presses did not.
    if (key.modifiers == KeyModifier::Control && isPress(key)) {
        if (key.code == KeyCode::letter('W')) {
            editor->setState({editor->getState().mode == kModeWire ? kModeMove : kModeWire, 0});
            return;
        }
        if (key.code == KeyCode::letter('F')) {
            editor->setState({kModeZoomFit, 0});
            return;
        }
    }
    toController(*editor, key);
}

void MonitorEditorAdapter::setState(EditorState state) {
    editor->setState(state);
}

void MonitorEditorAdapter::getKeyEvent(KeyEvent key) {
    if (!sharedShortcut(*editor, key)) {
        toController(*editor, key);
    }
}
