#pragma once

#include <cmath>

namespace ostrel {

// The largest magnitude of a placed item's coordinate, in design units. The board spans 100,000 pixels each way from
// its centre and a design unit is at least a pixel, so no item the user places lies beyond 100,000, and real boards
// stay far inside that; the bound leaves ten times more. It keeps every board drawable: a coordinate times the pixels
// of a unit and the largest zoom stays far inside the 32-bit pixel coordinates that drawing rounds to, and a view
// fitted to all items keeps a zoom from which a few wheel steps lead back. A single item at 1e300 or at infinity
// would leave the whole board blank.
inline constexpr double kMaxItemCoordinate = 1e6;

// Whether a coordinate, or an extent measured from one, lies within kMaxItemCoordinate; an infinity or a NaN does not.
inline bool onBoard(double coordinate) {
    return std::abs(coordinate) <= kMaxItemCoordinate;
}

} // namespace ostrel
