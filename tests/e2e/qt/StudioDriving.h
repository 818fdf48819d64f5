#pragma once

// What the end-to-end tests share: reading the running studio's explorer and driving its widgets as a user does,
// through the window system's path.

#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QCursor>
#include <QLabel>
#include <QList>
#include <QMenu>
#include <QMenuBar>
#include <QPoint>
#include <QRect>
#include <QScreen>
#include <QSize>
#include <QTest>
#include <QWheelEvent>
#include <QWidget>
#include <QWindow>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "shell/qt/QtControlBar.h"
#include "widgets/qt/tree/ItemTreeNodeGraphics.h"
#include "widgets/qt/tree/QtTreeWidget.h"
#include "widgets/qt/tree/TreeNode.h"

namespace studio_test {

// The label of an explorer row, by its path from the root; empty when the row does not exist.
inline std::string rowLabel(QtTreeWidget& tree, const std::vector<std::string>& path) {
    TreeNode* node = tree.findNodeById(path);
    if (node == nullptr || path.size() < 2) {
        return {};
    }
    auto* row = dynamic_cast<ItemTreeNodeGraphics*>(node->graphics.get());
    return row != nullptr && row->nameLabel ? row->nameLabel->text().toStdString() : std::string();
}

// The name label of an explorer or library row; null when the row does not exist.
inline QLabel* rowName(QtTreeWidget& tree, const std::vector<std::string>& path) {
    TreeNode* node = tree.findNodeById(path);
    auto* row = node != nullptr ? dynamic_cast<ItemTreeNodeGraphics*>(node->graphics.get()) : nullptr;
    return row != nullptr ? row->nameLabel.data() : nullptr;
}

// Where a point of a widget lies in its top-level window.
inline QPoint inWindow(QWidget* widget, QPoint at) {
    return widget->mapTo(widget->window(), at);
}

// A click at a point of a widget (its centre by default), delivered to its window as the window system would.
inline void click(QWidget* widget, Qt::MouseButton button = Qt::LeftButton, QPoint at = QPoint(-1, -1)) {
    const QPoint local = at == QPoint(-1, -1) ? widget->rect().center() : at;
    QTest::mouseClick(widget->window()->windowHandle(), button, {}, inWindow(widget, local));
}

// Sizes a window as a user would on whatever screen it is on: `wanted` where the screen has room, else all the room
// it offers; and puts it at the screen's corner, so that every point of it lies where the pointer can go.
inline void fitToScreen(QWidget& window, QSize wanted) {
    const QRect room = window.screen()->availableGeometry();
    const QSize frame = window.frameGeometry().size() - window.geometry().size();
    window.resize(wanted.boundedTo(room.size() - frame));
    window.move(room.topLeft());
}

// Puts the window system's pointer on a global point; false when it did not get there.
inline bool pointerTo(QPoint global) {
    QCursor::setPos(global);
    return QTest::qWaitFor([global] { return QCursor::pos() == global; });
}

// A turn of the wheel at a point of a window, in eighths of a degree (120 a notch, positive away from the user), to
// whichever of its widgets is under that point, as the window system delivers it.
inline void turnWheel(QWidget& window, QPoint at, int delta) {
    QWheelEvent turn(QPointF(at), QPointF(window.mapToGlobal(at)), QPoint(), QPoint(0, delta), Qt::NoButton,
                     Qt::NoModifier, Qt::NoScrollPhase, false);
    QSpontaneKeyEvent::setSpontaneous(&turn);
    QApplication::sendEvent(window.windowHandle(), &turn);
}

// Keys typed into whatever has the focus of the widget's window.
inline void type(QWidget* widget, const std::string& text) {
    QWindow* window = widget->window()->windowHandle();
    for (char c : text) {
        QTest::keyClick(window, c);
    }
}

inline void key(QWidget* widget, Qt::Key pressed, Qt::KeyboardModifiers modifiers = {}) {
    QTest::keyClick(widget->window()->windowHandle(), pressed, modifiers);
}

// The first shown widget of a type among the top-level windows' children, or a top-level window itself.
template <typename T> T* shown() {
    for (QWidget* top : QApplication::topLevelWidgets()) {
        if (!top->isVisible()) {
            continue;
        }
        if (auto* self = dynamic_cast<T*>(top)) {
            return self;
        }
        for (QWidget* widget : top->findChildren<QWidget*>()) {
            auto* found = dynamic_cast<T*>(widget);
            if (found != nullptr && found->isVisible()) {
                return found;
            }
        }
    }
    return nullptr;
}

// The first shown label of exactly this text under a widget.
inline QLabel* shownLabel(QWidget* under, const std::string& text) {
    for (QLabel* label : under->findChildren<QLabel*>()) {
        if (label->isVisible() && label->text().toStdString() == text) {
            return label;
        }
    }
    return nullptr;
}

// Whether a visible label under the window holds `part` in its text.
inline bool labelShown(QWidget& window, const std::string& part) {
    for (QLabel* label : window.findChildren<QLabel*>()) {
        if (label->isVisible() && label->text().toStdString().find(part) != std::string::npos) {
            return true;
        }
    }
    return false;
}

// Whether a widget under the window is an OpenGL widget, known by its class name: the studio does not link the
// toolkit's OpenGL widgets, so none can be asked for by its type.
inline bool holdsOpenGLWidget(const QWidget& window) {
    const QList<QWidget*> widgets = window.findChildren<QWidget*>();
    return std::any_of(widgets.begin(), widgets.end(),
                       [](const QWidget* widget) { return widget->inherits("QOpenGLWidget"); });
}

// How long a driving step waits for the studio to show what it asked for.
constexpr int kDrivingTimeoutMs = 30000;

// Opens a row of the explorer as the user does: a click selects the row, and a click on the selected row unfolds it.
inline void unfold(QtTreeWidget& explorer, const std::vector<std::string>& parent, const std::string& child) {
    std::vector<std::string> path = parent;
    path.push_back(child);
    // Looked up at each use: the explorer may build its rows again meanwhile.
    auto node = [&] { return explorer.findNodeById(parent); };
    // A folded row's children stay on screen a moment after it folds (a new project's rows fold as they are added):
    // shown means unfolded as well.
    auto childShown = [&] {
        QLabel* row = rowName(explorer, path);
        return row != nullptr && row->isVisible() && node() != nullptr && !node()->folded;
    };
    auto shownRow = [&] {
        QLabel* row = rowName(explorer, parent);
        return row != nullptr && row->isVisible() ? row : nullptr;
    };
    if (!childShown()) {
        ASSERT_TRUE(QTest::qWaitFor([&] { return shownRow() != nullptr; }, kDrivingTimeoutMs))
            << parent.back() << " is not shown";
        if (!node()->selected) {
            click(shownRow());
            ASSERT_TRUE(QTest::qWaitFor([&] { return node() != nullptr && node()->selected; }, kDrivingTimeoutMs))
                << parent.back() << " was not selected";
        }
        if (node()->folded) {
            click(shownRow());
        }
    }
    ASSERT_TRUE(QTest::qWaitFor(childShown, kDrivingTimeoutMs)) << child << " did not show";
}

// Opens the menu of an explorer row with a right click and chooses the entry with a click.
inline void chooseFromRowMenu(QtTreeWidget& explorer, const std::vector<std::string>& row, const std::string& entry) {
    QLabel* name = nullptr;
    ASSERT_TRUE(QTest::qWaitFor([&] { return (name = rowName(explorer, row)) != nullptr && name->isVisible(); },
                                kDrivingTimeoutMs))
        << row.back() << " is not shown";
    ASSERT_TRUE(pointerTo(name->mapToGlobal(name->rect().center())));
    click(name, Qt::RightButton);
    QMenu* menu = nullptr;
    ASSERT_TRUE(QTest::qWaitFor([&] { return (menu = shown<QMenu>()) != nullptr; }, kDrivingTimeoutMs))
        << "no menu on " << row.back();
    for (QAction* action : menu->actions()) {
        if (action->text().toStdString() == entry) {
            click(menu, Qt::LeftButton, menu->actionGeometry(action).center());
            return;
        }
    }
    menu->hide();
    FAIL() << "no " << entry << " in the menu of " << row.back();
}

// Shows an explorer row, opening its parents with clicks on their rows as a user does; null when it never shows.
inline QLabel* showRow(QtTreeWidget& explorer, const std::vector<std::string>& path) {
    QLabel* row = nullptr;
    const bool shownRow = QTest::qWaitFor(
        [&] {
            row = rowName(explorer, path);
            if (row != nullptr && row->isVisible()) {
                return true;
            }
            // The deepest parent that shows opens on a click.
            for (std::size_t length = path.size() - 1; length >= 3; --length) {
                QLabel* parent = rowName(explorer, std::vector<std::string>(path.begin(), path.begin() + length));
                if (parent != nullptr && parent->isVisible()) {
                    click(parent);
                    break;
                }
            }
            return false;
        },
        kDrivingTimeoutMs);
    return shownRow ? row : nullptr;
}

// The last drop-down list under a widget that offers an entry; null when none does.
inline QComboBox* listOffering(QWidget* under, const std::string& entry) {
    QComboBox* offering = nullptr;
    for (QComboBox* box : under->findChildren<QComboBox*>()) {
        if (box->findText(QString::fromStdString(entry)) >= 0) {
            offering = box;
        }
    }
    return offering;
}

// Picks an entry of a drop-down list from its opened list.
inline void chooseFromList(QComboBox* box, const std::string& text) {
    const int index = box->findText(QString::fromStdString(text));
    ASSERT_GE(index, 0) << text;
    click(box);
    QAbstractItemView* list = box->view();
    ASSERT_TRUE(QTest::qWaitFor([&] { return list->isVisible(); }, kDrivingTimeoutMs)) << "the list did not open";
    const QModelIndex entry = list->model()->index(index, box->modelColumn(), box->rootModelIndex());
    list->scrollTo(entry);
    click(list->viewport(), Qt::LeftButton, list->visualRect(entry).center());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !list->isVisible(); }, kDrivingTimeoutMs));
    ASSERT_EQ(box->currentText().toStdString(), text);
}

// The control bar's run button, pressed until its icon turns to the expected one: the bar takes no press for half a
// second after one, and a press it ignores leaves its icon as it was. False when the icon never turned.
inline bool pressRun(QtControlBar& bar, const std::string& expectedIcon) {
    auto* run = static_cast<QWidget*>(bar.runButton->getShowable());
    return QTest::qWaitFor(
        [&] {
            if (bar.runButton->getIcon() != expectedIcon) {
                click(run);
            }
            return bar.runButton->getIcon() == expectedIcon;
        },
        kDrivingTimeoutMs);
}

// Opens a menu of the window's menu bar with a click on its title; the menu once it shows, null when it does not.
inline QMenu* openMenuOfBar(QWidget& window, const std::string& title) {
    auto* bar = window.findChild<QMenuBar*>();
    if (bar == nullptr) {
        return nullptr;
    }
    for (QAction* action : bar->actions()) {
        if (action->text().toStdString() == title) {
            click(bar, Qt::LeftButton, bar->actionGeometry(action).center());
            QMenu* menu = action->menu();
            return QTest::qWaitFor([&] { return menu != nullptr && menu->isVisible(); }, kDrivingTimeoutMs) ? menu
                                                                                                            : nullptr;
        }
    }
    return nullptr;
}

} // namespace studio_test
