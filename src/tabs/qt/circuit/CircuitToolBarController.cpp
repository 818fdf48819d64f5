/*
 * Connects the tool bar's buttons to the editor and the library panel. The constructor makes an
 * item per button, places them in the bar's groups and installs the press hooks. A mode button's
 * hook only requests a state; the state reported to editorStateUpdate then decides which icon is
 * lit. The adapter, tool bar and library are held by reference or pointer, so they must outlive
 * the presses that use them.
 */
#include "tabs/qt/circuit/CircuitToolBarController.h"

#include <QWidget>

#include <utility>

#include "editor/EditorAdapters.h"
#include "tabs/qt/circuit/CircuitLibrary.h"
#include "tabs/qt/circuit/QtToolBar.h"

using circuit_toolbar::Button;

CircuitToolBarController::CircuitToolBarController(CircuitEditorAdapter& adapter, QtToolBar& toolBar,
                                                   AssetManager& assets, CircuitLibrary& library)
    : CircuitToolBarController([&adapter](EditorState state) { adapter.setState(state); }, toolBar, assets, library) {}

CircuitToolBarController::CircuitToolBarController(EditorStateRequest requestState, QtToolBar& toolBar,
                                                   AssetManager& assets, CircuitLibrary& library)
    : requestState(std::move(requestState)), assets(&assets), library(&library), toolBar(&toolBar) {
    const auto& specs = circuit_toolbar::buttons();
    // Items are made in index order, so that items[n] matches specs[n]; the order in the bar comes
    // from placementOrder below.
    for (std::size_t i = 0; i < circuit_toolbar::buttonCount; ++i) {
        items[i] = std::make_unique<QtToolBarItem>(assets, specs[i].offIcon, specs[i].onIcon);
    }
    for (Button button : circuit_toolbar::placementOrder()) {
        switch (specs[button].group) {
        case circuit_toolbar::Group::Left:
            toolBar.addToLeft(*items[button]);
            break;
        case circuit_toolbar::Group::Center:
            toolBar.addToCenter(*items[button]);
            break;
        case circuit_toolbar::Group::Right:
            toolBar.addToRight(*items[button]);
            break;
        }
    }

    // The panel is fetched anew at each press, because it becomes null once its Qt parent has
    // destroyed it.
    auto setPanelShown = [this](bool shown) {
        if (auto* panel = static_cast<QWidget*>(this->library->getShowable())) {
            panel->setVisible(shown);
        }
    };
    items[circuit_toolbar::Library]->onActivate = [setPanelShown] { setPanelShown(true); };
    items[circuit_toolbar::Library]->onDeactivate = [setPanelShown] { setPanelShown(false); };
    for (std::size_t i = 0; i < circuit_toolbar::buttonCount; ++i) {
        if (i == circuit_toolbar::Library) {
            continue;
        }
        // Copied into the hook, so each button keeps its own state after the loop moves on.
        const EditorState on = specs[i].state;
        items[i]->onActivate = [this, on] { this->requestState(on); };
        items[i]->onDeactivate = [this] { this->requestState({0, 0}); };
    }
}

CircuitToolBarController::~CircuitToolBarController() {
    for (std::size_t i = circuit_toolbar::buttonCount; i-- > 0;) {
        items[i].reset();
    }
}

void CircuitToolBarController::editorStateUpdate(EditorState state) {
    // All mode buttons go dark first, so a state without a button leaves none lit.
    for (std::size_t i = 0; i < circuit_toolbar::buttonCount; ++i) {
        if (i != circuit_toolbar::Library) {
            items[i]->setActive(false);
        }
    }
    if (const auto lit = circuit_toolbar::litButton(state)) {
        items[*lit]->setActive(true);
    }
}
