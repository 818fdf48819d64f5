#pragma once

#include "ui/UIShowable.h"

// What reordering the viewer's lanes by dragging needs of a lane: its widget, and a plain cover that stands in for
// its content while it is dragged.
class QtDragOrderable : public UIShowable {
public:
    ~QtDragOrderable() override = default;
    virtual void showEmptyPlaceholder() = 0;
    virtual void hideEmptyPlaceholder() = 0;
};
