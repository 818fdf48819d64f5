/*
 * Holds the tool bar's fixed tables and maps an editor state back to the button that shows it.
 * Both directions use the same rows: a row's state is what its button asks for, and litButton
 * compares placed items with those rows.
 */
#include "tabs/circuit/CircuitToolBarButtons.h"

#include "model/catalogue/CircuitItemsSpec.h"

namespace circuit_toolbar {

namespace {

// The place and move numbers must equal those in CircuitLibraryContent.cpp, since both files fill
// the same EditorState.
constexpr std::int32_t moveMode = 0;
constexpr std::int32_t wireMode = 1;
constexpr std::int32_t selectionZoomMode = 2;
constexpr std::int32_t fitZoomMode = 3;
constexpr std::int32_t placeMode = 4;
constexpr std::int32_t lockMode = 5; // no controller: the editor ignores the board until another mode is chosen
constexpr std::int32_t verifyMode = 6;

} // namespace

const std::array<ButtonSpec, buttonCount>& buttons() {
    // Rows are found by position, so they must follow the Button enum: buttons()[Wire] is index 2,
    // the third row. A missing row would still compile and leave null icons at the end.
    static const std::array<ButtonSpec, buttonCount> table{{
        {"sch_lib_gray", "sch_lib_blue", Group::Left, {moveMode, 0}},
        {"sch_gnd_gray", "sch_gnd_blue", Group::Left, {placeMode, CircuitItemsSpec::Ground}},
        {"sch_wire_gray", "sch_wire_blue", Group::Left, {wireMode, 0}},
        {"sch_label_gray", "sch_label_blue", Group::Left, {placeMode, CircuitItemsSpec::Label}},
        {"sch_hier_sch_gray", "sch_hier_sch_blue", Group::Left, {placeMode, CircuitItemsSpec::HierarchicalSheet}},
        {"sch_hier_pin_gray", "sch_hier_pin_blue", Group::Left, {placeMode, CircuitItemsSpec::HierarchicalPin}},
        {"sch_veri_gray", "sch_veri_blue", Group::Left, {placeMode, CircuitItemsSpec::Block}},
        {"sch_c_gray", "sch_c_blue", Group::Left, {placeMode, CircuitItemsSpec::CBlock}},
        {"sch_sel_zoom_gray", "sch_sel_zoom_blue", Group::Center, {selectionZoomMode, 0}},
        {"sch_fit_zoom_gray", "sch_fit_zoom_blue", Group::Center, {fitZoomMode, 0}},
        {"sch_lock_gray", "sch_lock_blue", Group::Right, {lockMode, 0}},
        {"sch_verify_gray", "sch_verify_blue", Group::Right, {verifyMode, 0}},
    }};
    return table;
}

const std::array<Button, buttonCount>& placementOrder() {
    // Fit zoom comes before selection zoom here, the reverse of the enum, so this order cannot be
    // used to index buttons().
    static const std::array<Button, buttonCount> order{
        Library, Ground,        Wire, Label,  HierarchicalSheet, HierarchicalPin, VerilogBlock, CBlock,
        FitZoom, SelectionZoom, Lock, Verify,
    };
    return order;
}

std::optional<Button> litButton(EditorState state) {
    switch (state.mode) {
    case wireMode:
        return Wire;
    case selectionZoomMode:
        return SelectionZoom;
    case fitZoomMode:
        return FitZoom;
    case lockMode:
        return Lock;
    case verifyMode:
        return Verify;
    // The mode alone is not enough here, as six buttons share it; the item index decides. A new
    // button that places an item must join this list, or it will not light.
    case placeMode:
        // Kinds placed from the library light nothing.
        for (Button button : {Ground, Label, VerilogBlock, CBlock, HierarchicalSheet, HierarchicalPin}) {
            if (buttons()[button].state.itemIndex == state.itemIndex) {
                return button;
            }
        }
        return std::nullopt;
    // Move mode ends here, which is why the library button, whose row holds {0, 0}, is not lit.
    default:
        return std::nullopt;
    }
}

} // namespace circuit_toolbar
