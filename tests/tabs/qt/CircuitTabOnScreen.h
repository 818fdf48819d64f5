#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QPoint>
#include <QTest>
#include <QWidget>

#include <memory>
#include <string>

#include "editor/DesignClipboard.h"
#include "editor/qt/BoardTestSupport.h"
#include "editor/qt/CustomGraphicsView.h"
#include "editor/qt/painters/CanvasWidgetPainter.h"
#include "model/factories/CircuitItemFactory.h"
#include "model/resources/ResourceDTO.h"
#include "support/qt/WindowTicks.h"
#include "tabs/qt/circuit/QtCircuitTab.h"
#include "widgets/qt/ThemedClockManager.h"

namespace circuit_tab_test {

// A part as the factory makes it, named and placed.
inline DesignItem part(CircuitItemFactory& factory, unsigned kind, const std::string& name, double x, double y) {
    DesignItem made = *factory.createItem(kind);
    made.attributes["Name"] = name;
    made.x = x;
    made.y = y;
    return made;
}

// A circuit tab in a window of its own, on screen, with the clock its deferred work runs on.
class CircuitTabOnScreen {
public:
    // Shows the tab's root widget and runs its clock until the project's spec is there and the board's first fit has
    // run, as they do shortly after the tab opens, and until the display has the window's picture: a clock of the
    // window's waits starts from here.
    void show(std::unique_ptr<QtCircuitTab> opened, QSize size = QSize(1200, 800)) {
        tab = std::move(opened);
        ASSERT_NO_FATAL_FAILURE(board_test::showWithPointerParked(*root(), size));
        root()->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(root()));
        // The tab reads its project's spec on a worker and shows the board once the spec is there; a moment later it
        // fits the board to the circuit, which gives the editor its first mode. Only from then on does a part stay
        // where it is drawn, and the board take clicks.
        ASSERT_TRUE(QTest::qWaitFor(
            [this] {
                assets.advance(20);
                return !tab->isReadingSpec() && tab->getEditor()->getCurrentController() != nullptr;
            },
            30000));
        QApplication::processEvents();
        ASSERT_TRUE(window_ticks::waitForPicture(*root()));
    }

    QWidget* root() const { return static_cast<QWidget*>(tab->getShowable()); }
    CustomGraphicsView* view() const { return tab->getBoard()->getView(); }

    // The middle of the part's hit area, in the window's coordinates.
    QPoint windowPointOf(const std::string& name) const {
        WidgetBase* widget = tab->getGraphics()->getWidgetByName(name);
        EXPECT_NE(widget, nullptr) << name;
        if (widget == nullptr) {
            return {};
        }
        const auto& painter = dynamic_cast<const CanvasWidgetPainter&>(*widget->painter);
        const QPoint inView = view()->mapFromScene(painter.getBoundary()->sceneBoundingRect().center());
        return view()->viewport()->mapTo(root(), inView);
    }

    // A click as the user gives it, the pointer put there first (the board reads it), and the board's deferred
    // hand-over to the editor run.
    void click(QPoint at) {
        ASSERT_TRUE(board_test::pointerTo(root()->mapToGlobal(at)));
        board_test::WindowInput input(root());
        input.move(at);
        input.click(at);
        assets.advance(0);
    }
    void doubleClick(QPoint at) {
        ASSERT_TRUE(board_test::pointerTo(root()->mapToGlobal(at)));
        board_test::WindowInput input(root());
        input.move(at);
        input.doubleClick(at);
        assets.advance(0);
    }

    ostrel_test::ThemedClockManager assets;
    DesignClipboard clipboard;
    std::unique_ptr<QtCircuitTab> tab;
};

} // namespace circuit_tab_test
