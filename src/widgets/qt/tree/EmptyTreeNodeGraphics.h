#pragma once

#include <QPointer>
#include <QWidget>

#include "ui/TreeNodeGraphics.h"

// A row that only shows a widget and reacts to nothing: the invisible root of the explorer.
class EmptyTreeNodeGraphics : public TreeNodeGraphics {
public:
    // The widget is made by the caller, without a parent; the tree places it.
    explicit EmptyTreeNodeGraphics(QWidget* widget);
    // Deletes the widget only if no parent ever took it.
    ~EmptyTreeNodeGraphics() override;

    EmptyTreeNodeGraphics(const EmptyTreeNodeGraphics&) = delete;
    EmptyTreeNodeGraphics& operator=(const EmptyTreeNodeGraphics&) = delete;

    // Null once the widget has been destroyed.
    void* getShowable() override { return widget.data(); }

    QPointer<QWidget> widget;
};
