/*
 * Turns item-local geometry by a complex orientation and places it on the board. Points, line ends
 * and arc centres pass through orientPoint; boardPoint adds the item's position only afterwards,
 * so the turn is about the item's own origin. Arc angles and box sizes are derived from the
 * orientation separately, and rotateItem stores the next orientation for later calls to use.
 */
#include "model/items/ItemOrientation.h"

Position<double> orientPoint(const Orientation& orientation, double px, double py) {
    // The same expression the netlist and the painters use, so that pins meet where their coordinates agree.
    const double re = orientation.real();
    const double im = orientation.imag();
    return {px * re - py * im, px * im + py * re};
}

Position<double> boardPoint(const DesignItem& item, double px, double py) {
    const Position<double> turned = orientPoint(item.orientation, px, py);
    return {item.x + turned.x, item.y + turned.y};
}

Position<double> boardPoint(const DesignItem& item, const DesignItemPad& pad) {
    return boardPoint(item, pad.x, pad.y);
}

DesignItemReprLine orientLine(const Orientation& orientation, const DesignItemReprLine& line) {
    const Position<double> a = orientPoint(orientation, line.x1, line.y1);
    const Position<double> b = orientPoint(orientation, line.x2, line.y2);
    return {a.x, a.y, b.x, b.y};
}

double arcAngleOffset(const Orientation& orientation) {
    const double re = orientation.real();
    const double im = orientation.imag();
    // Exact comparison works for the four quarter turns because rotating only swaps and negates
    // parts that are 0 or 1, and -0.0 equals 0.0. With i the local point (1, 0) goes to (0, 1),
    // which is down on screen, and down is 270 degrees counter-clockwise.
    if (re == 0.0 && im == 1.0) {
        return 270.0;
    }
    if (re == -1.0 && im == 0.0) {
        return 180.0;
    }
    if (re == 0.0 && im == -1.0) {
        return 90.0;
    }
    return 0.0;
}

DesignItemReprCircle orientCircle(const Orientation& orientation, const DesignItemReprCircle& circle) {
    const Position<double> centre = orientPoint(orientation, circle.x, circle.y);
    // The start angle is not reduced below 360: a start of 180 turned by i gives 450.
    return {centre.x, centre.y, circle.radius, circle.startAngle + arcAngleOffset(orientation), circle.spanAngle};
}

bool isVertical(const Orientation& orientation) {
    return orientation.imag() != 0.0;
}

BoxSize orientedBoxSize(const DesignItemSpec& spec, const Orientation& orientation) {
    if (isVertical(orientation)) {
        return {spec.height, spec.width};
    }
    return {spec.width, spec.height};
}

Orientation rotatedOrientation(const DesignItemSpec& spec, const Orientation& orientation) {
    const double re = orientation.real();
    const double im = orientation.imag();
    if (spec.rotatable) {
        // Multiplying by i turns re + im*i into -im + re*i, so repeated calls go from 1 to i, -1,
        // -i and back to 1.
        return {-im, re};
    }
    if (spec.flippable) {
        return {-re, -im};
    }
    return orientation;
}

bool rotateItem(DesignItem& item) {
    if (!item.spec.rotatable && !item.spec.flippable) {
        return false;
    }
    item.orientation = rotatedOrientation(item.spec, item.orientation);
    return true;
}
