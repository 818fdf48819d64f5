#pragma once

#include <optional>

#include "editor/BoardExtent.h"
#include "editor/EventPublishers.h"
#include "model/items/DesignItem.h"

// What every painter does for the widget that owns it: draw the widget's item on a board, show its highlight states,
// and hand the input on its drawing to the widget (the receiver of its publisher side).
class WidgetPainter : public WidgetEventsPublisher<WidgetPainter*> {
public:
    ~WidgetPainter() override = default;

    // The item drawn, owned by the caller (the widget's own copy), set before the first paint().
    void setItem(DesignItem* drawn) { item = drawn; }
    DesignItem* getItem() const { return item; }

    // Draws the widget from its item; may run any number of times, each run replacing what the last one made.
    virtual void paint() = 0;
    // Moves the drawing to the item's position.
    virtual void updatePosition() = 0;
    // Takes over the item's size.
    virtual void updateSize() = 0;
    // Selected, not selected, under the cursor.
    virtual void highlight() = 0;
    virtual void unhighlight() = 0;
    virtual void hoover() = 0;
    // The target that the wire tool offers, and its removal.
    virtual void setHint() = 0;
    virtual void removeHint() = 0;
    // Takes the whole drawing off the board; afterwards the painter is only destroyed.
    virtual void erase() = 0;
    // What the drawing covers on the board, in design units; none without an item. Here the item's box around its
    // position, which a dashboard frame fills exactly; a painter that draws beyond it says so.
    virtual std::optional<PlacedBox> drawnBox() const;

protected:
    DesignItem* item = nullptr;
};
