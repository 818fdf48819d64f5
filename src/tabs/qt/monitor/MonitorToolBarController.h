#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>

#include "tabs/circuit/EditorStateRequest.h"
#include "tabs/qt/circuit/QtToolBarItem.h"

class AssetManager;
class MonitorEditorAdapter;
class QtToolBar;

// Fills the monitor tab's tool bar with one button per dashboard kind, all on the left. A button pressed on asks the
// editor to place its kind, pressed off for the move mode; the editor reports every mode back to editorStateUpdate,
// which lights exactly the button of the kind being placed, or none.
class MonitorToolBarController {
public:
    // The buttons, in the bar's order. The analog actuator stands before the analog measurement, though the
    // catalogue numbers them the other way round.
    enum Button : std::size_t {
        DIGITAL_MEASUREMENT = 0,
        DIGITAL_ACTUATOR = 1,
        ANALOG_ACTUATOR = 2,
        ANALOG_MEASUREMENT = 3,
        PLOT = 4,
    };
    static constexpr std::size_t kButtonCount = 5;

    MonitorToolBarController(MonitorEditorAdapter& adapter, QtToolBar& toolBar, AssetManager& assets);
    MonitorToolBarController(EditorStateRequest requestState, QtToolBar& toolBar, AssetManager& assets);
    // The buttons go in reverse order.
    virtual ~MonitorToolBarController();

    MonitorToolBarController(const MonitorToolBarController&) = delete;
    MonitorToolBarController& operator=(const MonitorToolBarController&) = delete;

    // Shows the editor's new state on the buttons; runs no hook.
    void editorStateUpdate(EditorState state);

    QtToolBarItem& item(Button button) { return *items[button]; }

    // The catalogue index of the kind a button places.
    static std::uint32_t itemIndexOf(Button button);

    EditorStateRequest requestState;
    AssetManager* assets;
    QtToolBar* toolBar;
    std::array<std::unique_ptr<QtToolBarItem>, kButtonCount> items;
};
