#pragma once

#include <complex>

#include "model/items/DesignItem.h"
#include "model/items/Position.h"

// How an item's orientation turns its kind's drawing. Item-local points are multiplied by the orientation as
// complex numbers; with y pointing down, one quarter turn (x i) turns the symbol clockwise on screen. Texts keep
// their item-local anchor and their own rotation whatever the orientation.

using Orientation = std::complex<double>;

// An item-local point turned by the orientation: (px*re - py*im, px*im + py*re).
Position<double> orientPoint(const Orientation& orientation, double px, double py);

// Where an item-local point of the item lies on the board: the item's position plus the turned point.
Position<double> boardPoint(const DesignItem& item, double px, double py);

// Where pin `pad` of the item lies on the board.
Position<double> boardPoint(const DesignItem& item, const DesignItemPad& pad);

// A drawing line with both end points turned.
DesignItemReprLine orientLine(const Orientation& orientation, const DesignItemReprLine& line);

// How far an arc's start angle moves with the turn: 0 for 1, 270 for i, 180 for -1, 90 for -i, and 0 for any
// other value (an orientation that is not one of the four quarter turns is drawn unturned in angle).
double arcAngleOffset(const Orientation& orientation);

// A circle or arc with its centre turned and its start angle shifted by arcAngleOffset.
DesignItemReprCircle orientCircle(const Orientation& orientation, const DesignItemReprCircle& circle);

// Whether the orientation turns the item's x axis to vertical (imaginary part not zero).
bool isVertical(const Orientation& orientation);

// The item's box on screen: width along the item's x axis, so width and height swap for a vertical orientation.
struct BoxSize {
    double width = 0.0;
    double height = 0.0;
    bool operator==(const BoxSize&) const = default;
};
BoxSize orientedBoxSize(const DesignItemSpec& spec, const Orientation& orientation);

// The rotate command: a quarter turn (x i) when the kind is rotatable, else a half turn (x -1) when it is
// flippable, else no change.
Orientation rotatedOrientation(const DesignItemSpec& spec, const Orientation& orientation);

// Applies the rotate command to the item; returns whether its orientation changed.
bool rotateItem(DesignItem& item);
