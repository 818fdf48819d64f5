#pragma once

#include <QRectF>

#include "editor/BoardExtent.h"

// A rectangle of a board's scene as a box in design units, the scene drawing mPx pixels to the unit.
inline PlacedBox sceneBox(const QRectF& rectangle, double mPx) {
    const QPointF centre = rectangle.center();
    return {{centre.x() / mPx, centre.y() / mPx}, rectangle.width() / mPx, rectangle.height() / mPx};
}
