#include "editor/qt/painters/PainterTheme.h"

#include <QFontMetricsF>
#include <QGuiApplication>
#include <QString>

#include <algorithm>
#include <memory>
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

std::shared_ptr<const TextOutline> textOutline(const std::string& text, double mPx) {
    // Every rebuild of a sheet draws the same names again; the outlines are kept, so a repeated one costs a
    // reference. GUI thread only, like every painter.
    static std::unordered_map<std::string, std::shared_ptr<const TextOutline>> cache;
    constexpr std::size_t kCacheLimit = 50000;
    // The font and its key, worked out again only when the layout unit or the application's font changes.
    static double keptUnit = 0.0;
    static QFont keptApplicationFont;
    static QFont font;
    static std::string fontKey;
    const QFont applicationFont = QGuiApplication::font();
    if (fontKey.empty() || mPx != keptUnit || applicationFont != keptApplicationFont) {
        keptUnit = mPx;
        keptApplicationFont = applicationFont;
        font = schematicFont(mPx);
        fontKey = font.key().toStdString();
    }
    std::string key = fontKey;
    key += '\n';
    key += text;
    const auto found = cache.find(key);
    if (found != cache.end()) {
        return found->second;
    }
    auto outline = std::make_shared<const TextOutline>(outlineText(text, font));
    if (cache.size() >= kCacheLimit) {
        cache.clear();
    }
    cache.emplace(std::move(key), outline);
    return outline;
}

QPainterPath textPath(const std::string& text, double mPx) {
    return textOutline(text, mPx)->path;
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
