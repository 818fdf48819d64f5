#pragma once

#include "model/items/DesignItem.h"
#include "model/items/Position.h"

// The geometry of the wire tool: L-shaped routes, the score of a wire as the target under the cursor, where a route
// attaches to a wire, and the shape of one straight wire.

// The corner of the L route from `legStart` to `target` (both on the grid). A target on the start's column or row
// routes straight and sets the direction for later targets; any other target keeps the direction.
struct CornerChoice {
    Position<double> corner;
    bool verticalFirst = true;
};
CornerChoice chooseCorner(Position<double> legStart, Position<double> target, bool verticalFirst);

// A wire's pad ends on the board.
struct WireEnds {
    Position<double> first;
    Position<double> second;
};
WireEnds wireEnds(const DesignItem& wire);

// How near the cursor is to a wire: the squared distance across the wire plus 10 while the cursor lies strictly
// within the wire's span, otherwise the largest double.
double wireHintScore(const DesignItem& wire, Position<double> cursor);

// The cursor projected onto the wire's line.
Position<double> wireAttachPoint(const DesignItem& wire, Position<double> cursor);

// Makes `wire` the straight wire from a to b: its "length" (six decimals and a point, whatever the locale), orientation
// (horizontal unless the ends differ in y) and midpoint position. Pads follow from the length when the item kind is
// updated.
void shapeWire(DesignItem& wire, Position<double> a, Position<double> b);
