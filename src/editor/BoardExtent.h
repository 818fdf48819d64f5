#pragma once

#include <optional>
#include <vector>

#include "editor/DesignBoard.h"
#include "model/items/Position.h"

// A widget's box on the board: its centre and size, in design units.
struct PlacedBox {
    Position<double> centre;
    double width = 0.0;
    double height = 0.0;
};

// The smallest box that holds every box whose place and size are finite numbers; none when no box is.
std::optional<PlacedBox> boxAround(const std::vector<PlacedBox>& boxes);

// The one shift that, applied to every box alike, brings each wholly onto a board that runs from (0, 0) to `extent`,
// moving them as little as it can, so that boxes moved together keep their arrangement. Where they cannot all fit
// on an axis, their left or top edges are kept on the board, as that is where a widget's title is. The shift ends on
// grid points (of step `gridStep`, where positive) wherever the boxes fit there. A box whose place or size is not a
// finite number is left out of the reckoning.
Position<double> shiftOntoBoard(const std::vector<PlacedBox>& boxes, BoardDimensions extent, double gridStep);

// How much of the growth wanted a box may take on one side and keep that side on the board, in even numbers of units
// (its centre moves half as far, and stays on the grid): `room` is the distance from that side to the board's edge.
// A shrink is taken as it is.
double growthWithinBoard(double wanted, double room);
