#include <gtest/gtest.h>

#include <QTest>

#include <cmath>
#include <memory>
#include <string>

#include "editor/EditorFakes.h"
#include "model/catalogue/CircuitItemsSpec.h"
#include "model/resources/Circuit.h"
#include "support/ScriptedAccessoryBuilder.h"
#include "tabs/qt/CircuitTabOnScreen.h"

namespace {

using circuit_tab_test::part;

class BoardWheelZoomTest : public testing::Test, public circuit_tab_test::CircuitTabOnScreen {
protected:
    // `count` resistors in rows of 50, `spacing` design units apart.
    std::unique_ptr<QtCircuitTab> openGrid(int count, double spacing) {
        auto circuit = std::make_shared<Circuit>();
        circuit->path = ResourcePath({"projects", "demo", "circuit", "main"}, "/demo/circuit/main.yml", "yml");
        for (int i = 0; i < count; ++i) {
            const std::string name = "R" + std::to_string(i + 1);
            circuit->items[name] =
                part(factory, CircuitItemsSpec::Resistor, name, (i % 50) * spacing, (i / 50) * spacing);
        }
        return std::make_unique<QtCircuitTab>(std::make_unique<editor_test::RecordingResources>(), &assets,
                                              std::make_unique<ResourceDTO>(circuit), clipboard, &builder, factory);
    }

    void wheel(int notches) {
        const QPoint at = view()->viewport()->rect().center() + QPoint(37, -21);
        for (int i = 0; i < std::abs(notches); ++i) {
            board_test::wheel(view()->viewport(), at, QPoint(0, notches > 0 ? 120 : -120));
        }
    }

    CircuitItemsSpec catalogue;
    CircuitItemFactory factory{&catalogue};
    ostrel_test::ScriptedAccessoryBuilder builder;
};

// A large circuit is fitted below the wheel's own lower zoom limit; the user wheels in a few notches and out as many:
// each notch out undoes one in, back to the fitted view, and no further out than it.
TEST_F(BoardWheelZoomTest, WheelingOutUndoesWheelingInOnALargeCircuit) {
    ASSERT_NO_FATAL_FAILURE(show(openGrid(1000, 60.0)));
    ASSERT_EQ(tab->getGraphics()->getWidgets().size(), 1000u);
    const int fitted = view()->getZoomSteps();
    ASSERT_LT(view()->getZoom(), 0.1) << "the fit of a large circuit lies below the wheel's limit";
    for (int notches : {1, 3, 5}) {
        SCOPED_TRACE(notches);
        wheel(notches);
        EXPECT_EQ(view()->getZoomSteps(), fitted + notches);
        wheel(-notches);
        EXPECT_EQ(view()->getZoomSteps(), fitted);
        EXPECT_NEAR(view()->transform().m11(), std::pow(1.3, fitted), 1e-12);
    }
    // Out from the fitted view the wheel goes no further.
    wheel(-2);
    EXPECT_EQ(view()->getZoomSteps(), fitted);
}

} // namespace
