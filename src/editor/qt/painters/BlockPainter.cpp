#include "editor/qt/painters/BlockPainter.h"

#include <QString>

#include <algorithm>
#include <cmath>
#include <vector>

#include "core/TextShortening.h"
#include "editor/qt/painters/BoxDrawing.h"
#include "editor/qt/painters/PainterTheme.h"
#include "editor/qt/painters/TextWrapping.h"
#include "model/items/ItemOrientation.h"

void BlockPainter::paint() {
    item->spec.lines = painting::boxOutline(item->spec, false);
    updateSpecTexts();
    CanvasWidgetPainter::paint();
    // The whole message, also where the block had room for only a part of it.
    boundary->setToolTip(QString::fromStdString(item->error));
}

std::int32_t BlockPainter::getTextWidth(const std::string& text) {
    return painting::textUnits(text, mPx);
}

void BlockPainter::updateSpecTexts() {
    DesignItemSpec& spec = item->spec;
    spec.texts.clear();
    appendMessage();

    const std::string& path = item->attributes["FileName"];
    const std::size_t slash = path.rfind('/');
    std::string title = shortenText(slash == std::string::npos ? path : path.substr(slash + 1), 20);
    std::string color;
    if (title.empty()) {
        title = "...";
        color = "circuit_line_background";
    }
    spec.texts.push_back({static_cast<double>(-(getTextWidth(title) / 2)), 6 - spec.height / 2, 0, title, color});
    painting::appendPinNames(spec, mPx);
}

void BlockPainter::appendMessage() {
    DesignItemSpec& spec = item->spec;
    // The message stays inside the outline (2 units inside the box as drawn) and under the title, whose baseline lies
    // 7.5 units below the unturned box's top (paintTexts puts each text 1.5 units below its y). Its lines are 2 units
    // narrower than the outline on each side: centring in whole units moves a line right by up to one.
    const BoxSize box = orientedBoxSize(spec, item->orientation);
    const painting::LineHeights heights = painting::lineHeights(mPx);
    const double halfWidth = box.width / 2 - 4;
    const double bottom = box.height / 2 - 3;
    const double top = std::max(6 - spec.height / 2 + 1.5 + heights.descent + 0.5, -bottom);
    const double room = bottom - top - heights.ascent - heights.descent;
    const std::size_t maxLines = room > 0 ? static_cast<std::size_t>(std::floor(room / heights.pitch)) + 1 : 1;
    const std::vector<std::string> lines = painting::wrapText(item->error, 2 * halfWidth, maxLines, mPx);
    if (lines.empty()) {
        // No message: still one (empty) text, so that the title and the pin names keep their places in the list.
        spec.texts.push_back({0, 0, 0, item->error, "circuit_red"});
        return;
    }
    // The lines centred on the box's middle (a single line at y 0), moved down from the title when they would reach it.
    const double span = static_cast<double>(lines.size() - 1) * heights.pitch;
    const double firstBaseline =
        std::max(std::min(1.5 - span / 2, bottom - heights.descent - span), top + heights.ascent);
    const char* color = item->error == kReadingSource ? "circuit_line_background" : "circuit_red";
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const double y = firstBaseline + static_cast<double>(i) * heights.pitch - 1.5;
        spec.texts.push_back({static_cast<double>(-(getTextWidth(lines[i]) / 2)), y, 0, lines[i], color});
    }
}
