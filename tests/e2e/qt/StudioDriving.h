#pragma once

// What the end-to-end tests share: reading the running studio's explorer and driving its widgets as a user does,
// through the window system's path.

#include <QApplication>
#include <QCursor>
#include <QLabel>
#include <QList>
#include <QPoint>
#include <QTest>
#include <QWidget>
#include <QWindow>

#include <algorithm>
#include <string>
#include <vector>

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

// Puts the window system's pointer on a global point; false when it did not get there.
inline bool pointerTo(QPoint global) {
    QCursor::setPos(global);
    return QTest::qWaitFor([global] { return QCursor::pos() == global; });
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

// Whether a widget under the window is an OpenGL widget, known by its class name: the studio does not link the
// toolkit's OpenGL widgets, so none can be asked for by its type.
inline bool holdsOpenGLWidget(const QWidget& window) {
    const QList<QWidget*> widgets = window.findChildren<QWidget*>();
    return std::any_of(widgets.begin(), widgets.end(),
                       [](const QWidget* widget) { return widget->inherits("QOpenGLWidget"); });
}

} // namespace studio_test
