/*
 * Works out where boxes lie on a board that spans 0 to its width and 0 to its height, and how far
 * they may move or grow. shiftOntoBoard intersects the shifts that each box allows and picks a
 * single one for all, so the boxes keep their places relative to each other. Boxes with a
 * non-finite number are left out, and no state is kept between calls.
 */
#include "editor/BoardExtent.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// The shifts [low, high] that keep a box of that half size, centred at `centre`, within [0, length]; low > high
// when it is larger than the board. On grid points where at least one lies within.
struct Room {
    double low;
    double high;
};

// With centre 3, half 2, length 20 and step 5, the centre may lie from 2 to 18, on the grid from 5
// to 15, so the shifts run from 2 to 12.
Room roomOnAxis(double centre, double half, double length, double step) {
    double first = half;
    double last = length - half;
    if (step > 0.0) {
        const double firstOnGrid = std::ceil(first / step) * step;
        const double lastOnGrid = std::floor(last / step) * step;
        // Without a grid point in range the exact limits stay: limits 2 to 6 with step 10 would
        // round to 10 and 0.
        if (firstOnGrid <= lastOnGrid) {
            first = firstOnGrid;
            last = lastOnGrid;
        }
    }
    return {first - centre, last - centre};
}

// Zero where every box allows it, else the smallest shift that does; the near edge wins where none does.
double shiftOnAxis(double low, double high) {
    // Shifts -4 to 6 give 0 and 2 to 5 give 2. An impossible range of 3 to -1 gives 3, which is
    // the near edge.
    return std::max(low, std::min(0.0, high));
}

bool isFinite(const PlacedBox& box) {
    return std::isfinite(box.centre.x) && std::isfinite(box.centre.y) && std::isfinite(box.width) &&
           std::isfinite(box.height);
}

} // namespace

std::optional<PlacedBox> boxAround(const std::vector<PlacedBox>& boxes) {
    constexpr double none = std::numeric_limits<double>::infinity();
    double left = none;
    double top = none;
    double right = -none;
    double bottom = -none;
    for (const PlacedBox& box : boxes) {
        if (!isFinite(box)) {
            continue;
        }
        const double halfWidth = std::abs(box.width) / 2.0;
        const double halfHeight = std::abs(box.height) / 2.0;
        left = std::min(left, box.centre.x - halfWidth);
        right = std::max(right, box.centre.x + halfWidth);
        top = std::min(top, box.centre.y - halfHeight);
        bottom = std::max(bottom, box.centre.y + halfHeight);
    }
    // Still infinite when no finite box was seen; a single box of zero size gives equal edges and
    // passes.
    if (left > right) {
        return std::nullopt;
    }
    return PlacedBox{{(left + right) / 2.0, (top + bottom) / 2.0}, right - left, bottom - top};
}

Position<double> shiftOntoBoard(const std::vector<PlacedBox>& boxes, BoardDimensions extent, double gridStep) {
    constexpr double none = std::numeric_limits<double>::infinity();
    Room across{-none, none};
    Room down{-none, none};
    bool any = false;
    for (const PlacedBox& box : boxes) {
        if (!isFinite(box)) {
            continue;
        }
        any = true;
        const Room x = roomOnAxis(box.centre.x, box.width / 2.0, extent.width, gridStep);
        const Room y = roomOnAxis(box.centre.y, box.height / 2.0, extent.height, gridStep);
        // The tightest limits win, so low may end above high even when each box fits by itself.
        across = {std::max(across.low, x.low), std::min(across.high, x.high)};
        down = {std::max(down.low, y.low), std::min(down.high, y.high)};
    }
    if (!any) {
        return {0.0, 0.0};
    }
    return {shiftOnAxis(across.low, across.high), shiftOnAxis(down.low, down.high)};
}

double growthWithinBoard(double wanted, double room) {
    // Written as a negation so that NaN is returned unchanged too, like zero and shrinking.
    if (!(wanted > 0.0)) {
        return wanted;
    }
    // Rounded down to an even whole number: a room of 7 allows 6, so a wanted 10 becomes 6 and a
    // wanted 5 stays 5. Negative room allows no growth.
    const double allowed = 2.0 * std::floor(std::max(0.0, room) / 2.0);
    return std::min(wanted, allowed);
}
