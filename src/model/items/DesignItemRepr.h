#pragma once

#include <string>

// The drawing of an item kind, in item-local design units (y down) for the upright orientation.

struct DesignItemReprLine {
    double x1 = 0.0;
    double y1 = 0.0;
    double x2 = 0.0;
    double y2 = 0.0;

    bool operator==(const DesignItemReprLine&) const = default;
};

// A circle or arc. Angles in degrees, counter-clockwise as seen on screen from the positive x axis (90 points up);
// the arc runs spanAngle degrees counter-clockwise from startAngle.
struct DesignItemReprCircle {
    double x = 0.0;
    double y = 0.0;
    double radius = 0.0;
    double startAngle = 0.0;
    double spanAngle = 0.0;

    bool operator==(const DesignItemReprCircle&) const = default;
};

// A text anchored at (x, y); the painter puts its baseline 1.5 units below the anchor. The rotation is the text's
// own, in degrees clockwise on screen, and the item's orientation neither moves nor turns it.
struct DesignItemReprText {
    double x = 0.0;
    double y = 0.0;
    double rotation = 0.0;
    std::string text;  // UTF-8
    std::string color; // colour asset name; empty draws in circuit_line

    bool operator==(const DesignItemReprText&) const = default;
};
