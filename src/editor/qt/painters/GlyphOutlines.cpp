#include "editor/qt/painters/GlyphOutlines.h"

#include <QGlyphRun>
#include <QPainterPathStroker>
#include <QRawFont>
#include <QString>
#include <QTextLayout>
#include <QTextOption>

#include <deque>
#include <memory>
#include <unordered_map>

namespace painting {

// One glyph's outline at the origin, and its stroked bounds for each pen it was asked with.
class GlyphOutline {
public:
    explicit GlyphOutline(QPainterPath path) : outline(std::move(path)) {}

    const QPainterPath& getOutline() const { return outline; }

    // The outline moved to an origin. The names of a circuit share their glyphs at the same few places (the digits
    // of R17 and C17), so the moved outlines are kept too, up to a number per glyph.
    QPainterPath placedAt(QPointF origin) const {
        for (const Placed& known : placed) {
            if (known.origin.x() == origin.x() && known.origin.y() == origin.y()) { // exactly there
                return known.outline;
            }
        }
        QPainterPath moved = outline.translated(origin);
        if (placed.size() < kPlacesKept) {
            placed.push_back({origin, moved});
        }
        return moved;
    }

    QRectF strokedBounds(const QPen& pen) const {
        for (const Stroked& known : stroked) {
            if (known.width == pen.widthF() && known.cap == pen.capStyle() && known.join == pen.joinStyle() &&
                known.miterLimit == pen.miterLimit()) {
                return known.bounds;
            }
        }
        // As the toolkit makes a path item's shape: the path stroked with the pen's width, caps and joins, and the
        // path itself.
        QPainterPathStroker stroker;
        stroker.setCapStyle(pen.capStyle());
        stroker.setWidth(pen.widthF());
        stroker.setJoinStyle(pen.joinStyle());
        stroker.setMiterLimit(pen.miterLimit());
        QPainterPath shape = stroker.createStroke(outline);
        shape.addPath(outline);
        const QRectF bounds = shape.controlPointRect();
        stroked.push_back({pen.widthF(), pen.capStyle(), pen.joinStyle(), pen.miterLimit(), bounds});
        return bounds;
    }

private:
    static constexpr std::size_t kPlacesKept = 64;

    struct Placed {
        QPointF origin;
        QPainterPath outline;
    };

    struct Stroked {
        qreal width;
        Qt::PenCapStyle cap;
        Qt::PenJoinStyle join;
        qreal miterLimit;
        QRectF bounds;
    };

    QPainterPath outline;
    mutable std::vector<Placed> placed;
    mutable std::vector<Stroked> stroked;
};

namespace {

// The glyphs met so far, font by font; kept for the program's life, so that texts may point at them.
struct FontOutlines {
    QRawFont font;
    std::unordered_map<quint32, std::unique_ptr<GlyphOutline>> glyphs;
};

const GlyphOutline* glyphOutline(const QRawFont& font, quint32 index) {
    static std::deque<FontOutlines> fonts;
    FontOutlines* entry = nullptr;
    for (FontOutlines& known : fonts) {
        if (known.font == font) {
            entry = &known;
            break;
        }
    }
    if (entry == nullptr) {
        entry = &fonts.emplace_back(FontOutlines{font, {}});
    }
    std::unique_ptr<GlyphOutline>& glyph = entry->glyphs[index];
    if (!glyph) {
        glyph = std::make_unique<GlyphOutline>(font.pathForGlyph(index));
    }
    return glyph.get();
}

TextOutline outlinedByToolkit(const QString& text, const QFont& font) {
    TextOutline outline;
    outline.path.addText(0, 0, font, text);
    return outline;
}

} // namespace

TextOutline outlineText(const std::string& text, const QFont& font) {
    const QString shown = QString::fromStdString(text);
    if (font.underline() || font.overline() || font.strikeOut()) {
        return outlinedByToolkit(shown, font);
    }
    // Laid out as QPainterPath::addText lays a text out: one line of unlimited width, in design metrics.
    QTextLayout layout(shown, font);
    QTextOption option = layout.textOption();
    option.setUseDesignMetrics(true);
    layout.setTextOption(option);
    layout.beginLayout();
    QTextLine line = layout.createLine();
    const bool oneLine = line.isValid() && !layout.createLine().isValid();
    layout.endLayout();
    if (!oneLine) {
        return outlinedByToolkit(shown, font);
    }
    TextOutline outline;
    // The runs' positions are on the line's baseline; the outline has its baseline at 0.
    const QPointF baseline(line.x(), line.y() + line.ascent());
    for (const QGlyphRun& run : line.glyphRuns()) {
        const QRawFont rawFont = run.rawFont();
        const QList<quint32> indexes = run.glyphIndexes();
        const QList<QPointF> positions = run.positions();
        if (run.isRightToLeft() || run.underline() || run.overline() || run.strikeOut() || !rawFont.isValid() ||
            indexes.size() != positions.size()) {
            return outlinedByToolkit(shown, font);
        }
        for (qsizetype i = 0; i < indexes.size(); ++i) {
            outline.glyphs.push_back({glyphOutline(rawFont, indexes[i]), positions[i] - baseline});
        }
    }
    // The fill rule the toolkit's text outlines come with; like the toolkit's, the outline of a text that is not
    // empty is started even when it has no glyph to show.
    static const Qt::FillRule rule = [] {
        QPainterPath probe;
        probe.addText(0, 0, QFont(), QStringLiteral("o"));
        return probe.fillRule();
    }();
    if (!shown.isEmpty()) {
        outline.path.setFillRule(rule);
    }
    int elements = outline.path.elementCount();
    for (const PlacedGlyphOutline& placed : outline.glyphs) {
        elements += placed.glyph->getOutline().elementCount();
    }
    outline.path.reserve(elements);
    for (const PlacedGlyphOutline& placed : outline.glyphs) {
        outline.path.addPath(placed.glyph->placedAt(placed.origin));
    }
    return outline;
}

QRectF strokedBounds(const TextOutline& text, const QPen& pen) {
    const qreal width = pen.style() == Qt::NoPen ? 0.0 : pen.widthF();
    if (width == 0.0) {
        return text.path.controlPointRect();
    }
    if (text.glyphs.empty()) {
        if (text.path.isEmpty()) {
            return {};
        }
        QPainterPathStroker stroker;
        stroker.setCapStyle(pen.capStyle());
        stroker.setWidth(pen.widthF());
        stroker.setJoinStyle(pen.joinStyle());
        stroker.setMiterLimit(pen.miterLimit());
        QPainterPath shape = stroker.createStroke(text.path);
        shape.addPath(text.path);
        return shape.controlPointRect();
    }
    // Every subpath is stroked on its own, so the whole is the union of the glyphs' stroked bounds, each in place.
    QRectF bounds;
    for (const PlacedGlyphOutline& placed : text.glyphs) {
        const QRectF glyph = placed.glyph->strokedBounds(pen);
        if (!glyph.isNull()) {
            bounds = bounds.isNull() ? glyph.translated(placed.origin) : bounds | glyph.translated(placed.origin);
        }
    }
    return bounds;
}

} // namespace painting
