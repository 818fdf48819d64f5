#include "editor/qt/painters/FlagPainters.h"

#include <string>

#include "editor/qt/painters/PainterTheme.h"

namespace {

// Rewrites the item's drawing as the flag of the attribute `key` and gives the boundary's rectangle in pixels, or
// nothing for an orientation that is not one of the four quarter turns.
std::optional<QRectF> layFlag(DesignItem& item, const std::string& key, bool withBar, double mPx) {
    const std::string text = item.attributes[key];
    const double length = painting::textUnits(text, mPx) + 8;
    const double re = item.orientation.real();
    const double im = item.orientation.imag();
    const bool vertical = im != 0.0;
    const double across = vertical ? item.spec.height : length; // along x
    const double along = vertical ? length : item.spec.height;  // along y

    // The pin sits at the middle of one side, the flag extends away from it.
    std::optional<QRectF> rectangle;
    if (re == 1.0 && im == 0.0) {
        rectangle = QRectF(-across, -along / 2, across, along);
    } else if (re == -1.0 && im == 0.0) {
        rectangle = QRectF(0, -along / 2, across, along);
    } else if (re == 0.0 && im == 1.0) {
        rectangle = QRectF(-across / 2, -along, across, along);
    } else if (re == 0.0 && im == -1.0) {
        rectangle = QRectF(-across / 2, 0, across, along);
    }
    if (rectangle) {
        rectangle =
            QRectF(rectangle->x() * mPx, rectangle->y() * mPx, rectangle->width() * mPx, rectangle->height() * mPx);
    }

    // A 6-unit-high body from 1 - L to -2 whose point ends one unit before the pin.
    const double end = 1 - length;
    item.spec.lines = {{end, 3, -2, 3}, {end, -3, -2, -3}, {end, 3, end, -3},
                       {-2, 3, -1, 0},  {-2, -3, -1, 0},   {-1, 0, 0, 0}};
    if (withBar) {
        item.spec.lines.push_back({-2, 3, -2, 6});
        item.spec.lines.push_back({-2, -3, -2, -6});
    }

    // The text inside the body, reading along the flag.
    item.spec.texts.clear();
    if (re == 1.0 && im == 0.0) {
        item.spec.texts.push_back({3 - length, 0, 0, text, ""});
    } else if (re == -1.0 && im == 0.0) {
        item.spec.texts.push_back({4, 0, 0, text, ""});
    } else if (re == 0.0 && im == 1.0) {
        item.spec.texts.push_back({-1, 2 - length, 90, text, ""});
    } else if (re == 0.0 && im == -1.0) {
        item.spec.texts.push_back({1, length - 4, 270, text, ""});
    }
    return rectangle;
}

} // namespace

void LabelPainter::paintBoundary() {
    resetBoundary(layFlag(*item, "Net", false, mPx));
}

void HierarchicalPinPainter::paintBoundary() {
    resetBoundary(layFlag(*item, "Name", true, mPx));
}
