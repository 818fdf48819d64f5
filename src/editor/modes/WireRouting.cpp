/*
 * Holds the geometry of straight wires: the corner of a two-leg route, the ends of a wire, how
 * near the cursor is, where it attaches, and the shape given by two points. An orientation of (1,
 * 0) counts as horizontal, and the scoring and attaching treat any other as vertical.
 */
#include "editor/modes/WireRouting.h"

#include <cmath>
#include <limits>
#include <string>

#include "core/NumberText.h"

// The flag returned is true for a vertical first leg. A target in line with the start overrides
// verticalFirst and is itself the corner. From (0, 0) to (4, 3), vertical first turns at (0, 3),
// horizontal first at (4, 0).
CornerChoice chooseCorner(Position<double> legStart, Position<double> target, bool verticalFirst) {
    if (legStart.x == target.x) {
        return {{legStart.x, target.y}, true};
    }
    if (legStart.y == target.y) {
        return {{target.x, legStart.y}, false};
    }
    if (verticalFirst) {
        return {{legStart.x, target.y}, true};
    }
    return {{target.x, legStart.y}, false};
}

WireEnds wireEnds(const DesignItem& wire) {
    WireEnds ends;
    Position<double>* slots[2] = {&ends.first, &ends.second};
    // Each pad is turned by a complex product and then shifted: a pad at (5, 0), turned by i on a
    // wire at (10, 10), ends at (10, 15). A missing pad yields the wire's own position.
    const double re = wire.orientation.real();
    const double im = wire.orientation.imag();
    for (std::size_t i = 0; i < 2; ++i) {
        double px = 0.0;
        double py = 0.0;
        if (i < wire.spec.pads.size()) {
            px = wire.spec.pads[i].x;
            py = wire.spec.pads[i].y;
        }
        *slots[i] = {re * px - im * py + wire.x, im * px + re * py + wire.y};
    }
    return ends;
}

// Lower is nearer: the squared distance across the wire plus 10, so a cursor 2 units away scores
// 14. Beside or exactly at an end the score is the largest double. The first end must have the
// smaller coordinate.
double wireHintScore(const DesignItem& wire, Position<double> cursor) {
    const WireEnds ends = wireEnds(wire);
    const double none = std::numeric_limits<double>::max();
    if (wire.orientation == std::complex<double>(1.0, 0.0)) {
        if (ends.first.x < cursor.x && cursor.x < ends.second.x) {
            const double across = cursor.y - ends.first.y;
            return across * across + 10.0;
        }
        return none;
    }
    if (ends.first.y < cursor.y && cursor.y < ends.second.y) {
        const double across = cursor.x - ends.first.x;
        return across * across + 10.0;
    }
    return none;
}

Position<double> wireAttachPoint(const DesignItem& wire, Position<double> cursor) {
    if (wire.orientation == std::complex<double>(1.0, 0.0)) {
        return {cursor.x, wire.y};
    }
    return {wire.x, cursor.y};
}

// The points must share x or y. From (2, 5) to (8, 5) the length is 6 and the centre (5, 5). The
// pads are not changed here, so wireEnds gives the new ends only once the spec is updated.
void shapeWire(DesignItem& wire, Position<double> a, Position<double> b) {
    wire.attributes["length"] = ostrel::number_text::fixed(std::abs(a.x - b.x) + std::abs(a.y - b.y), 6);
    wire.orientation = a.y == b.y ? std::complex<double>(1.0, 0.0) : std::complex<double>(0.0, 1.0);
    wire.x = (a.x + b.x) / 2.0;
    wire.y = (a.y + b.y) / 2.0;
}
