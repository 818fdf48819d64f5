/*
 * Measures and breaks text in the schematic font. Callers work in design units, which `mPx`
 * converts to and from font pixels. wrapText lays out the whole text first and only then applies
 * the line limit, so it can tell whether anything is left over.
 */
#include "editor/qt/painters/TextWrapping.h"

#include <QFontMetricsF>
#include <QString>
#include <QTextLayout>
#include <QTextOption>

#include <algorithm>

#include "editor/qt/painters/PainterTheme.h"

namespace painting {

LineHeights lineHeights(double mPx) {
    const QFontMetricsF metrics(schematicFont(mPx));
    return {metrics.ascent() / mPx, metrics.descent() / mPx, metrics.lineSpacing() / mPx};
}

std::vector<std::string> wrapText(const std::string& text, double width, std::size_t maxLines, double mPx) {
    std::vector<std::string> lines;
    QString whole = QString::fromStdString(text);
    // The layout breaks lines at its own separator only.
    whole.replace(QLatin1Char('\n'), QChar::LineSeparator);
    // Text of nothing but spaces and line breaks counts as empty too.
    if (whole.trimmed().isEmpty()) {
        return lines;
    }
    const QFont font = schematicFont(mPx);
    const double widthPx = std::max(0.0, width * mPx);
    QTextLayout layout(whole, font);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(widthPx);
    }
    layout.endLayout();

    const std::size_t kept = std::max<std::size_t>(1, maxLines);
    const int count = layout.lineCount();
    for (int i = 0; i < count && lines.size() < kept; ++i) {
        const QTextLine line = layout.lineAt(i);
        QString shown = whole.mid(line.textStart(), line.textLength()).trimmed();
        const QString rest = whole.mid(line.textStart()).simplified();
        // With room for 2 lines and 3 laid out, the second sees a rest longer than itself and is
        // cut. The ellipsis is added beforehand because a rest such as "a b" from two short lines
        // may fit the width uncut.
        if (lines.size() + 1 == kept && rest != shown.simplified()) {
            // The last line there is room for takes the rest of the text, cut to the width, and says it goes on.
            shown = QFontMetricsF(font).elidedText(rest + QChar(0x2026), Qt::ElideRight, widthPx);
        }
        lines.push_back(shown.toStdString());
    }
    return lines;
}

} // namespace painting
