/*
 * Draws a text from per-glyph stamps where that gives the same picture, and otherwise as one
 * filled and stroked path. The first paint lays the text out into glyphs and checks them against
 * the outlines; later paints reuse the result. An empty glyph list marks a text that keeps to its
 * outlines. Glyph shapes are shared by all items through a static table per font, while bounds are
 * kept per item until the pen changes.
 */
#include "editor/qt/painters/SchematicTextItem.h"

#include <QGlyphRun>
#include <QPainter>
#include <QRawFont>
#include <QStyle>
#include <QStyleOptionGraphicsItem>
#include <QTextLayout>

#include <cmath>
#include <cstdint>
#include <unordered_map>
#include <utility>

#include "editor/qt/painters/PainterTheme.h"
#include "editor/qt/painters/ShapeStamps.h"

namespace {

struct FontGlyphs {
    QRawFont font;
    std::unordered_map<std::uint64_t, int> shapes; // glyph index and fill rule to stamped shape
};

// The glyph's outline as a stamped shape. GUI thread only, like every painter.
int glyphShape(const QRawFont& font, quint32 index, Qt::FillRule rule) {
    // The list only grows, and growing may move its entries, so `entry` holds for this call only.
    static std::vector<FontGlyphs> fonts;
    FontGlyphs* entry = nullptr;
    for (FontGlyphs& known : fonts) {
        if (known.font == font) {
            entry = &known;
            break;
        }
    }
    if (entry == nullptr) {
        entry = &fonts.emplace_back(FontGlyphs{font, {}});
    }
    // The lowest bit is the fill rule: glyph 5 gives 11 with winding fill and 10 with odd-even.
    const std::uint64_t key = (std::uint64_t(index) << 1) | (rule == Qt::WindingFill ? 1u : 0u);
    const auto found = entry->shapes.find(key);
    if (found != entry->shapes.end()) {
        return found->second;
    }
    QPainterPath outline = font.pathForGlyph(index);
    // Set before asking for the number, as shapeId tells outlines apart by fill rule too.
    outline.setFillRule(rule);
    const int shape = painting::shapeId(outline);
    entry->shapes.emplace(key, shape);
    return shape;
}

} // namespace

SchematicTextItem::SchematicTextItem(const std::string& text, double mPx, QGraphicsItem* parent)
    : SchematicTextItem(text, mPx, painting::textOutline(text, mPx), parent) {}

// The base is built before the members, so `outline->path` is read before the pointer is moved
// away.
SchematicTextItem::SchematicTextItem(const std::string& text, double mPx,
                                     std::shared_ptr<const painting::TextOutline> outline, QGraphicsItem* parent)
    : QGraphicsPathItem(outline->path, parent), text(text), mPx(mPx), outline(std::move(outline)) {}

QRectF SchematicTextItem::boundingRect() const {
    // The outline never changes; the pen may.
    const QPen current = pen();
    // The flag is needed because the first pen may equal the default `boundsPen`, which would pass
    // off the empty rectangle as the bounds.
    if (!boundsKnown || current != boundsPen) {
        bounds = painting::strokedBounds(*outline, current);
        boundsPen = current;
        boundsKnown = true;
    }
    return bounds;
}

void SchematicTextItem::layOut() {
    // Set before the early returns, so a text that yields no glyphs is not laid out again at every
    // paint.
    laidOut = true;
    glyphs.clear();
    QTextLayout layout(QString::fromStdString(text), painting::schematicFont(mPx));
    QTextOption option;
    option.setWrapMode(QTextOption::NoWrap);
    layout.setTextOption(option);
    layout.beginLayout();
    QTextLine line = layout.createLine();
    if (!line.isValid()) {
        layout.endLayout();
        return;
    }
    line.setPosition(QPointF(0, 0));
    // A second line despite NoWrap means the text itself holds a line separator; it then keeps to
    // its outlines.
    const bool oneLine = !layout.createLine().isValid();
    layout.endLayout();
    if (!oneLine) {
        return;
    }
    // The layout's baseline lies at the line's ascent; the outlines have theirs at 0.
    const QPointF baseline(0, line.ascent());
    const Qt::FillRule rule = path().fillRule();
    QRectF covered;
    for (const QGlyphRun& run : layout.glyphRuns()) {
        const QList<quint32> indexes = run.glyphIndexes();
        const QList<QPointF> positions = run.positions();
        for (qsizetype i = 0; i < indexes.size() && i < positions.size(); ++i) {
            // With an ascent of 12, a glyph laid out at (7, 12) lands at (7, 0).
            const QPointF at = positions[i] - baseline;
            const int shape = glyphShape(run.rawFont(), indexes[i], rule);
            glyphs.push_back({shape, at});
            const QPainterPath& outline = painting::shapeOutline(shape);
            // A glyph without ink, such as a space, stays in the list but adds nothing to the
            // extent.
            if (!outline.isEmpty()) {
                covered |= outline.boundingRect().translated(at);
            }
        }
    }
    // The glyphs must cover the outlines as drawn; a text laid out otherwise keeps to its outlines.
    const QRectF drawn = path().boundingRect();
    // In item units for each side: edges at 0.2 and 0.6 agree, 0.2 and 0.8 do not.
    constexpr double kSlack = 0.5;
    if (std::abs(covered.left() - drawn.left()) > kSlack || std::abs(covered.top() - drawn.top()) > kSlack ||
        std::abs(covered.right() - drawn.right()) > kSlack || std::abs(covered.bottom() - drawn.bottom()) > kSlack) {
        glyphs.clear();
    }
}

void SchematicTextItem::paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) {
    usedStamps = paintStamps(painter, option);
    if (!usedStamps) {
        QGraphicsPathItem::paint(painter, option, widget);
    }
}

bool SchematicTextItem::paintStamps(QPainter* painter, const QStyleOptionGraphicsItem* option) {
    if (!laidOut) {
        layOut();
    }
    // A selected item goes to the toolkit's paint, which also draws the selection frame.
    if (glyphs.empty() || (option != nullptr && (option->state & QStyle::State_Selected))) {
        return false;
    }
    const QPen& itemPen = pen();
    const QBrush& itemBrush = brush();
    if (itemBrush.style() != Qt::SolidPattern || !itemBrush.isOpaque() ||
        (itemPen.style() != Qt::NoPen && itemPen.brush() != itemBrush)) {
        return false;
    }
    // The first glyph tells whether stamps do here at all; a later one too large for a stamp is drawn from its outline.
    for (std::size_t i = 0; i < glyphs.size(); ++i) {
        if (!painting::drawStamp(*painter, glyphs[i].shape, glyphs[i].baseline, itemPen, itemBrush)) {
            // Nothing has been drawn yet at the first glyph, so the caller can still paint the
            // whole outline without drawing twice.
            if (i == 0) {
                return false;
            }
            // drawStamp takes pen and brush as arguments and leaves the painter's own alone, so
            // they are set here.
            painter->setPen(itemPen);
            painter->setBrush(itemBrush);
            painter->drawPath(painting::shapeOutline(glyphs[i].shape).translated(glyphs[i].baseline));
        }
    }
    return true;
}
