#include "editor/qt/painters/PainterTheme.h"

#include <QFontMetricsF>
#include <QGuiApplication>
#include <QString>

#include <algorithm>
#include <cstdio>

namespace painting {

QFont schematicFont(double mPx) {
    QFont font = QGuiApplication::font();
    // A point size must be positive; only a layout unit below a third of a pixel would make it 0.
    font.setPointSize(std::max(1, static_cast<int>(3 * mPx)));
    return font;
}

QPainterPath textPath(const std::string& text, double mPx) {
    QPainterPath path;
    path.addText(0, 0, schematicFont(mPx), QString::fromStdString(text));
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
    char text[64];
    std::snprintf(text, sizeof text, "%f", value);
    return text;
}

} // namespace painting
