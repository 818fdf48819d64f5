#pragma once

#include <array>
#include <cstddef>
#include <optional>

#include "editor/EditorEvents.h"

// The buttons of the circuit tab's tool bar: their icons, where they sit, the mode each asks for, and which one
// shows a given editor state.
namespace circuit_toolbar {

enum Button : std::size_t {
    Library,
    Ground,
    Wire,
    Label,
    HierarchicalSheet,
    HierarchicalPin,
    VerilogBlock,
    CBlock,
    SelectionZoom,
    FitZoom,
    Lock,
    Verify,
};
constexpr std::size_t buttonCount = 12;

enum class Group { Left, Center, Right };

struct ButtonSpec {
    const char* offIcon;
    const char* onIcon;
    Group group;
    // What pressing the button on asks of the editor; the library button asks nothing, it shows its panel.
    EditorState state;
};

// By button, in the order above.
const std::array<ButtonSpec, buttonCount>& buttons();
// The order in which the buttons are put into their groups.
const std::array<Button, buttonCount>& placementOrder();
// The one mode button that shows the state, if any. The library button never does.
std::optional<Button> litButton(EditorState state);

} // namespace circuit_toolbar
