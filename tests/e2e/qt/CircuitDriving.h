#pragma once

// What the end-to-end tests that edit a circuit share: the file of an empty circuit and a click on the circuit board,
// delivered as the window system delivers it.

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
