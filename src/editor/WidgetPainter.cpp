/*
 * Computes the rectangle an item covers, from its position and its size as turned by its
 * orientation.
 */
#include "editor/WidgetPainter.h"

#include "model/items/ItemOrientation.h"

std::optional<PlacedBox> WidgetPainter::drawnBox() const {
    if (item == nullptr) {
        return std::nullopt;
    }
    const BoxSize box = orientedBoxSize(item->spec, item->orientation);
    return PlacedBox{{item->x, item->y}, box.width, box.height};
}
