#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "model/catalogue/CircuitItemsSpec.h"
#include "tabs/circuit/CircuitToolBarButtons.h"

namespace {

using namespace circuit_toolbar;

TEST(CircuitToolBarButtonsTest, EachEditorStateLightsAtMostOneModeButton) {
    struct Case {
        EditorState state;
        std::optional<Button> lit;
    };
    const std::vector<Case> cases{
        {{0, 0}, std::nullopt},
        {{1, 0}, Wire},
        {{2, 0}, SelectionZoom},
        {{3, 0}, FitZoom},
        {{5, 0}, Lock},
        {{6, 0}, Verify},
        {{4, CircuitItemsSpec::Ground}, Ground},
        {{4, CircuitItemsSpec::Label}, Label},
        {{4, CircuitItemsSpec::Block}, VerilogBlock},
        {{4, CircuitItemsSpec::CBlock}, CBlock},
        {{4, CircuitItemsSpec::HierarchicalSheet}, HierarchicalSheet},
        {{4, CircuitItemsSpec::HierarchicalPin}, HierarchicalPin},
        {{4, CircuitItemsSpec::Resistor}, std::nullopt}, // placed from the library
        {{4, CircuitItemsSpec::LeadBatt}, std::nullopt},
        {{4, 999}, std::nullopt},
        {{1, 34}, Wire}, // only the place mode reads the index
        {{7, 0}, std::nullopt},
        {{-1, 0}, std::nullopt},
        {{100, CircuitItemsSpec::Label}, std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(litButton(c.state), c.lit) << c.state.mode << "/" << c.state.itemIndex;
    }
}

TEST(CircuitToolBarButtonsTest, EveryModeButtonShowsTheStateItAsksFor) {
    // What a button asks for, the editor reports back; the same button must light for it, or the bar would show a
    // mode the editor is not in.
    for (std::size_t i = 0; i < buttonCount; ++i) {
        const auto button = static_cast<Button>(i);
        const ButtonSpec& spec = buttons()[i];
        EXPECT_EQ(std::string(spec.offIcon).substr(0, std::string(spec.offIcon).size() - 4) + "blue", spec.onIcon);
        if (button == Library) {
            EXPECT_EQ(litButton(spec.state), std::nullopt);
        } else {
            EXPECT_EQ(litButton(spec.state), button) << spec.offIcon;
        }
    }
    // Left to right: eight at the left, fit zoom then selection zoom in the middle, lock then verify at the right.
    std::vector<std::string> order;
    for (Button button : placementOrder()) {
        order.push_back(buttons()[button].offIcon);
    }
    EXPECT_EQ(order,
              (std::vector<std::string>{"sch_lib_gray", "sch_gnd_gray", "sch_wire_gray", "sch_label_gray",
                                        "sch_hier_sch_gray", "sch_hier_pin_gray", "sch_veri_gray", "sch_c_gray",
                                        "sch_fit_zoom_gray", "sch_sel_zoom_gray", "sch_lock_gray", "sch_verify_gray"}));
    EXPECT_EQ(buttons()[FitZoom].group, Group::Center);
    EXPECT_EQ(buttons()[SelectionZoom].group, Group::Center);
    EXPECT_EQ(buttons()[Lock].group, Group::Right);
    EXPECT_EQ(buttons()[Verify].group, Group::Right);
    EXPECT_EQ(buttons()[CBlock].group, Group::Left);
}

} // namespace
