/*
 * Ties the tool bar's buttons to the editor's state in both directions. Pressing a button sends a
 * state out through requestState, and editorStateUpdate takes the editor's answer and sets the
 * buttons to match. Both directions use kButtons, the one table that links a button's place in the
 * bar to its icon and catalogue kind.
 */
#include "tabs/qt/monitor/MonitorToolBarController.h"

#include <array>
#include <string>
#include <utility>

#include "editor/EditorAdapters.h"
#include "model/catalogue/MonitorItemsSpec.h"
#include "tabs/qt/circuit/QtToolBar.h"

namespace {

// Placing a dashboard widget is the editor's mode 1; mode 0 moves and selects.
constexpr std::int32_t kPlaceMode = 1;

// The icon is only a stem: "monitor_plot" becomes "monitor_plot_gray" and "monitor_plot_blue" when
// the buttons are made.
struct ButtonSpec {
    const char* icon;
    MonitorItemsSpec::ID kind;
};

// In the bar's order; each icon comes in a gray (off) and a blue (on) picture.
constexpr std::array<ButtonSpec, MonitorToolBarController::kButtonCount> kButtons = {{
    {"monitor_dmeas", MonitorItemsSpec::DigitalMeasurement},
    {"monitor_dact", MonitorItemsSpec::DigitalActuator},
    {"monitor_aact", MonitorItemsSpec::AnalogActuator},
    {"monitor_ameas", MonitorItemsSpec::AnalogMeasurement},
    {"monitor_plot", MonitorItemsSpec::Plot},
}};

} // namespace

// The request holds the adapter by reference, so the adapter must outlive this controller.
MonitorToolBarController::MonitorToolBarController(MonitorEditorAdapter& adapter, QtToolBar& toolBar,
                                                   AssetManager& assets)
    : MonitorToolBarController([&adapter](EditorState state) { adapter.setState(state); }, toolBar, assets) {}

MonitorToolBarController::MonitorToolBarController(EditorStateRequest requestStateIn, QtToolBar& toolBarIn,
                                                   AssetManager& assetsIn)
    : requestState(std::move(requestStateIn)), assets(&assetsIn), toolBar(&toolBarIn) {
    for (std::size_t i = 0; i < kButtonCount; ++i) {
        const std::string icon = kButtons[i].icon;
        items[i] = std::make_unique<QtToolBarItem>(assetsIn, icon + "_gray", icon + "_blue");
        toolBarIn.addToLeft(*items[i]);
        const EditorState on{kPlaceMode, static_cast<std::uint32_t>(kButtons[i].kind)};
        // Each hook keeps its own copy of the state but reads requestState through this at the
        // time of the press, so replacing that member redirects the existing buttons too.
        items[i]->onActivate = [this, on] { this->requestState(on); };
        items[i]->onDeactivate = [this] { this->requestState({0, 0}); };
    }
}

MonitorToolBarController::~MonitorToolBarController() {
    // The test compares before it decrements, so the unsigned index runs from 4 down to 0 and the
    // loop ends without using a wrapped value.
    for (std::size_t i = kButtonCount; i-- > 0;) {
        items[i].reset();
    }
}

std::uint32_t MonitorToolBarController::itemIndexOf(Button button) {
    // Relies on Button and kButtons having the same order: ANALOG_ACTUATOR is 2, and entry 2 is
    // "monitor_aact".
    return static_cast<std::uint32_t>(kButtons[button].kind);
}

void MonitorToolBarController::editorStateUpdate(EditorState state) {
    // Everything goes off first, so a mode other than placing, or an index no button has, leaves
    // none lit.
    for (auto& button : items) {
        button->setActive(false);
    }
    if (state.mode != kPlaceMode) {
        return;
    }
    for (std::size_t i = 0; i < kButtonCount; ++i) {
        if (static_cast<std::uint32_t>(kButtons[i].kind) == state.itemIndex) {
            items[i]->setActive(true);
        }
    }
}
