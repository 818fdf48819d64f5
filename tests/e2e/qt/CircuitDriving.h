#pragma once

// What the end-to-end tests that edit or build a circuit share: the files of an empty circuit, of one that passes
// its checks and of one with a block's source, the opening of a circuit from the explorer, and a click on the circuit
// board, delivered as the window system delivers it.

#include <gtest/gtest.h>

#include <QApplication>
#include <QGraphicsView>
#include <QMainWindow>
#include <QPoint>
#include <QTest>
#include <QWidget>
#include <QWindow>

#include <string>
#include <vector>

#include "StudioDriving.h"
#include "app/NavigationService.h"
#include "editor/DesignGraphics.h"
#include "editor/qt/CustomGraphicsView.h"
#include "editor/qt/DesignBoardCanvas.h"
#include "model/catalogue/CircuitItemsSpec.h"
#include "model/factories/CircuitItemFactory.h"
#include "model/files/designs/StudioCircuitSerializer.h"
#include "model/resources/Circuit.h"
#include "studio/qt/Builder.h"
#include "tabs/qt/circuit/QtCircuitTab.h"
#include "widgets/qt/tree/QtTreeWidget.h"

namespace studio_test {

// A grounded resistor and a Verilog block whose source is the given file, as the studio writes a circuit.
inline std::string circuitWithBlockSource(const std::string& source) {
    const CircuitItemsSpec catalogue;
    CircuitItemFactory factory(&catalogue);
    Circuit circuit;
    auto place = [&](const std::string& type, const std::string& name, double x, double y) -> DesignItem& {
        DesignItem& placed = circuit.items[name] = *factory.createItem(type);
        placed.attributes["Name"] = name;
        placed.x = x;
        placed.y = y;
        return placed;
    };
    place("Resistor", "R1", 10, 0);
    place("Ground", "G1", 0, 5);
    place("Ground", "G2", 20, 5);
    place("Block", "U1", 0, 40).attributes["FileName"] = source;
    const std::vector<char> bytes = StudioCircuitSerializer().serialize(circuit);
    return std::string(bytes.begin(), bytes.end());
}

// A main circuit without widgets, as the studio writes one.
inline constexpr const char* kEmptyCircuit = "is_main: true\nwidgets:\n  []\n";

// A main circuit that passes its checks, so that a build goes on to the service: a resistor between two grounds.
inline constexpr const char* kGroundedResistorCircuit =
    "is_main: true\n"
    "widgets:\n"
    "  - type_: Resistor\n    x: 10\n    y: 0\n    attributes:\n"
    "      orient: 1.000000+0.000000j\n      Name: R1\n      Resistance: 1k\n"
    "      ShowValue: false\n"
    "  - type_: Ground\n    x: 0\n    y: 5\n    attributes:\n"
    "      orient: 1.000000+0.000000j\n      Name: G1\n"
    "  - type_: Ground\n    x: 20\n    y: 5\n    attributes:\n"
    "      orient: 1.000000+0.000000j\n      Name: G2\n";

// The circuit tab at a path once it takes edits; null before. Its board shows once the project's spec is read, and a
// moment later the tab fits the board to the circuit, which puts the editor in its first mode: a tool chosen before
// that fit would be put down by it.
inline QtCircuitTab* circuitTakingEdits(Builder& builder, const std::vector<std::string>& path) {
    auto* tab = dynamic_cast<QtCircuitTab*>(builder.getNavigationService().getTabCache().get(path).get());
    const bool ready = tab != nullptr && tab->getBoard() != nullptr && tab->getBoard()->isVisible() &&
                       tab->getEditor()->getCurrentController() != nullptr;
    return ready ? tab : nullptr;
}

// The circuit tab at a path once it takes edits and shows a part of that name; null before.
inline QtCircuitTab* tabShowing(Builder& builder, const std::vector<std::string>& path, const std::string& partName) {
    QtCircuitTab* tab = circuitTakingEdits(builder, path);
    return tab != nullptr && tab->getGraphics()->getWidgetByName(partName) != nullptr ? tab : nullptr;
}

// Opens a circuit of a project from its row in the explorer, as the user does; `tab` is its tab once it takes edits.
inline void openCircuit(Builder& builder, QtTreeWidget& explorer, const std::string& project,
                        const std::string& circuit, QtCircuitTab*& tab) {
    ASSERT_NO_FATAL_FAILURE(unfold(explorer, {"root", "projects", project}, "circuit"));
    ASSERT_NO_FATAL_FAILURE(unfold(explorer, {"root", "projects", project, "circuit"}, circuit));
    click(rowName(explorer, {"root", "projects", project, "circuit", circuit}));
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            return (tab = circuitTakingEdits(builder, {"projects", project, "circuit", circuit})) != nullptr;
        },
        kDrivingTimeoutMs))
        << "the circuit did not open";
}

// A left click in the middle of the circuit board: the editor reads where the pointer is, so the window system's
// pointer goes there first. (An empty board shows its origin at the very corner of its view, where the splitter's
// handle takes the click.)
inline void boardClick(QMainWindow& window, DesignBoardCanvas* board) {
    QWidget* viewport = board->getView()->viewport();
    const QPoint global = viewport->mapToGlobal(viewport->rect().center());
    ASSERT_EQ(window.childAt(window.mapFromGlobal(global)), viewport) << "the board is covered";
    ASSERT_TRUE(pointerTo(global));
    const QPoint at = window.mapFromGlobal(global);
    QTest::mouseMove(window.windowHandle(), at);
    QApplication::processEvents();
    QTest::mousePress(window.windowHandle(), Qt::LeftButton, {}, at);
    QTest::mouseRelease(window.windowHandle(), Qt::LeftButton, {}, at);
    QApplication::processEvents();
}

} // namespace studio_test
