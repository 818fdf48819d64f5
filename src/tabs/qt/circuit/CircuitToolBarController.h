#pragma once

#include <array>
#include <memory>

#include "tabs/circuit/CircuitToolBarButtons.h"
#include "tabs/circuit/EditorStateRequest.h"
#include "tabs/qt/circuit/QtToolBarItem.h"

class AssetManager;
class CircuitEditorAdapter;
class CircuitLibrary;
class QtToolBar;

// Fills the circuit tab's tool bar and ties its buttons to the editor and the component library. A mode button
// pressed on asks the editor for its mode, pressed off for the move mode; the editor reports every mode back to
// editorStateUpdate, which lights exactly the button of that mode, or none. The library button only shows and
// hides the library panel, and keeps its own state.
class CircuitToolBarController {
public:
    CircuitToolBarController(CircuitEditorAdapter& adapter, QtToolBar& toolBar, AssetManager& assets,
                             CircuitLibrary& library);
    CircuitToolBarController(EditorStateRequest requestState, QtToolBar& toolBar, AssetManager& assets,
                             CircuitLibrary& library);
    // The buttons go in reverse order, the library button last.
    virtual ~CircuitToolBarController();

    CircuitToolBarController(const CircuitToolBarController&) = delete;
    CircuitToolBarController& operator=(const CircuitToolBarController&) = delete;

    // Shows the editor's new state on the mode buttons; runs no hook.
    void editorStateUpdate(EditorState state);

    QtToolBarItem& item(circuit_toolbar::Button button) { return *items[button]; }

    EditorStateRequest requestState;
    AssetManager* assets;
    CircuitLibrary* library;
    QtToolBar* toolBar;
    std::array<std::unique_ptr<QtToolBarItem>, circuit_toolbar::buttonCount> items;
};
