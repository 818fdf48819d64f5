#pragma once

// What the end-to-end tests that edit or build a circuit share: the files of an empty circuit and of one that passes
// its checks, and a click on the circuit board, delivered as the window system delivers it.

#include <gtest/gtest.h>

#include <QApplication>
#include <QGraphicsView>
#include <QMainWindow>
#include <QPoint>
#include <QTest>
#include <QWidget>
#include <QWindow>

#include "StudioDriving.h"
#include "editor/qt/CustomGraphicsView.h"
#include "editor/qt/DesignBoardCanvas.h"

namespace studio_test {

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
