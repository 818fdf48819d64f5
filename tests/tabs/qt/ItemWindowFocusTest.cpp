#include <gtest/gtest.h>

#include <QApplication>
#include <QGuiApplication>
#include <QPointer>
#include <QTest>
#include <QWindow>

#include <complex>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "editor/EditorFakes.h"
#include "model/catalogue/CircuitItemsSpec.h"
#include "model/parameters/ParameterFactory.h"
#include "model/resources/Circuit.h"
#include "tabs/qt/CircuitTabOnScreen.h"
#include "tabs/qt/KitAccessoryBuilder.h"
#include "tabs/qt/circuit/QtItemConfigWindow.h"

namespace {

using circuit_tab_test::part;

class ItemWindowFocusTest : public testing::Test, public circuit_tab_test::CircuitTabOnScreen {
protected:
    std::unique_ptr<QtCircuitTab> openTab() {
        auto circuit = std::make_shared<Circuit>();
        circuit->path = ResourcePath({"projects", "demo", "circuit", "main"}, "/demo/circuit/main.yml", "yml");
        for (const DesignItem& placed : {part(factory, CircuitItemsSpec::Resistor, "R1", 20, 10),
                                         part(factory, CircuitItemsSpec::Ground, "G1", 40, 20)}) {
            circuit->items[placed.attributes.at("Name")] = placed;
        }
        return std::make_unique<QtCircuitTab>(std::make_unique<editor_test::RecordingResources>(), &assets,
                                              std::make_unique<ResourceDTO>(circuit), clipboard, &builder, factory);
    }

    std::complex<double> turnOf(const std::string& name) const {
        return tab->getGraphics()->getWidgetByName(name)->item.orientation;
    }

    CircuitItemsSpec catalogue;
    CircuitItemFactory factory{&catalogue};
    tabs_test::KitItemWindowBuilder builder{assets};
};

// The user double-clicks a part, closes its window (Apply, or Escape to cancel) and presses Control+R at once: the
// part is still selected, the keys reach the board again without a click on it, and the part turns.
TEST_F(ItemWindowFocusTest, TheBoardHasTheKeyboardAgainWhenTheItemWindowCloses) {
    ASSERT_NO_FATAL_FAILURE(show(openTab()));
    for (const bool applied : {true, false}) {
        SCOPED_TRACE(applied ? "applied" : "cancelled");
        ASSERT_NO_FATAL_FAILURE(doubleClick(windowPointOf("R1")));
        ASSERT_NE(builder.window, nullptr) << "the double click opened no window";
        QPointer<QtItemConfigWindow> window = builder.window;
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
        window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window));
        // The pointer is away from the studio's window when its window goes: the window system then gives the
        // keyboard to no window of the studio, as a window manager may give it to another application.
        ASSERT_TRUE(board_test::parkPointer());
        if (applied) {
            QTest::mouseClick(window->applyButton->label, Qt::LeftButton);
        } else {
            QTest::keyClick(window->windowHandle(), Qt::Key_Escape);
        }
        ASSERT_TRUE(QTest::qWaitFor([&] { return window.isNull() || !window->isVisible(); }, 10000));

        ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::focusWidget() == view(); }, 10000))
            << "the keyboard is not back on the board";
        QWindow* keyboard = QGuiApplication::focusWindow();
        ASSERT_EQ(keyboard, root()->windowHandle());
        const std::complex<double> before = turnOf("R1");
        QTest::keyClick(keyboard, Qt::Key_R, Qt::ControlModifier);
        assets.advance(0);
        EXPECT_EQ(turnOf("R1"), std::complex<double>(-before.imag(), before.real()));
        ostrel_test::runDeferredDeletes();
    }
}

} // namespace
