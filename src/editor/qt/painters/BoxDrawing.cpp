/*
 * Works out a box's lines and pin names from its width, height and pads; names are added to the
 * texts already there, so a caller that redraws has to clear them first.
 */
#include "editor/qt/painters/BoxDrawing.h"

#include <string>

#include "core/TextShortening.h"
#include "editor/qt/painters/PainterTheme.h"

namespace painting {

std::vector<DesignItemReprLine> boxOutline(const DesignItemSpec& spec, bool foldedCorner) {
    const double cw = spec.width / 2 - 2;
    const double ch = spec.height / 2 - 2;
    const double fold = foldedCorner ? 5 : 0;
    std::vector<DesignItemReprLine> lines = {
        {-cw, ch, cw - fold, ch}, // bottom edge
        {-cw, ch, -cw, -ch},      // left edge
        {-cw, -ch, cw, -ch},      // top edge
        {cw, ch - fold, cw, -ch}, // right edge
    };
    // The sign of x alone picks the side: at width 40 the sides lie at -18 and 18, so a pad at -20
    // gets a stub ending on the left one.
    for (const DesignItemPad& pad : spec.pads) {
        lines.push_back({pad.x, pad.y, pad.x > 0 ? pad.x - 2 : pad.x + 2, pad.y});
    }
    return lines;
}

void appendPinNames(DesignItemSpec& spec, double mPx) {
    for (const DesignItemPad& pad : spec.pads) {
        const std::string name = shortenText(pad.name, 12);
        const double x = pad.x < 0 ? pad.x + 3 : pad.x - 4 - textUnits(name, mPx);
        spec.texts.push_back({x, pad.y, 0, name, "circuit_line_background"});
    }
}

} // namespace painting
