#include "editor/qt/painters/BlockPainter.h"

#include "core/TextShortening.h"
#include "editor/qt/painters/BoxDrawing.h"
#include "editor/qt/painters/PainterTheme.h"

void BlockPainter::paint() {
    item->spec.lines = painting::boxOutline(item->spec, false);
    updateSpecTexts();
    CanvasWidgetPainter::paint();
}

std::int32_t BlockPainter::getTextWidth(const std::string& text) {
    return painting::textUnits(text, mPx);
}

void BlockPainter::updateSpecTexts() {
    DesignItemSpec& spec = item->spec;
    spec.texts.clear();
    spec.texts.push_back({static_cast<double>(-(getTextWidth(item->error) / 2)), 0, 0, item->error, "circuit_red"});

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
