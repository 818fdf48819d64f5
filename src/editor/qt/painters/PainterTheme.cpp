#include "editor/qt/painters/PainterTheme.h"

#include <QFontMetricsF>
#include <QGuiApplication>
#include <QString>

#include <algorithm>
#include <unordered_map>
#include <utility>

#include "core/NumberText.h"

namespace painting {

QFont schematicFont(double mPx) {
    QFont font = QGuiApplication::font();
    // A point size must be positive; only a layout unit below a third of a pixel would make it 0.
    font.setPointSize(std::max(1, static_cast<int>(3 * mPx)));
    return font;
}

QPainterPath textPath(const std::string& text, double mPx) {
    // Outlining glyphs runs the font's hinting for every glyph, and every rebuild of a sheet draws the same names
    // again; paths are shared values, so a cached one costs a reference. GUI thread only, like every painter.
    static std::unordered_map<std::string, QPainterPath> cache;
    constexpr std::size_t kCacheLimit = 50000;
    const QFont font = schematicFont(mPx);
    std::string key = font.key().toStdString();
    key += '\n';
    key += text;
    const auto found = cache.find(key);
    if (found != cache.end()) {
        return found->second;
    }
    QPainterPath path;
    path.addText(0, 0, font, QString::fromStdString(text));
    if (cache.size() >= kCacheLimit) {
        cache.clear();
    }
    cache.emplace(std::move(key), path);
    return path;
}

int textUnits(const std::string& text, double mPx) {
    const QFontMetricsF metrics(schematicFont(mPx));
    return static_cast<int>(metrics.horizontalAdvance(QString::fromStdString(text)) / mPx);
}

QPen roundPen(const QColor& color, double width) {
    QPen pen(color);
    pen.setWidthF(width);
    pen.setJoinStyle(Qt::RoundJoin);
    pen.setCapStyle(Qt::RoundCap);
    return pen;
}

std::string fixed(double value) {
    return ostrel::number_text::fixed(value, 6);
}

} // namespace painting
