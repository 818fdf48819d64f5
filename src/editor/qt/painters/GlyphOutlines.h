#pragma once

#include <QFont>
#include <QPainterPath>
#include <QPen>
#include <QPointF>
#include <QRectF>

#include <string>
#include <vector>

// Glyph outlines kept glyph by glyph. A large circuit shows thousands of names, each one different, made of the same
// few glyphs: outlining (and hinting) every glyph of every name anew, and stroking every name's whole outline for its
// bounds, was most of the time a large circuit took to open. Here a text's outline is its glyphs' kept outlines put
// in place, the path QPainterPath::addText makes (the same elements, equal but for rounding in the last bits), and the
// bounds of a stroked text are its glyphs' kept stroked bounds put in place. GUI thread only, like every painter.
namespace painting {

class GlyphOutline;

// A glyph's outline and the place of its origin in the text.
struct PlacedGlyphOutline {
    const GlyphOutline* glyph;
    QPointF origin;
};

// A text's outline, the left end of its baseline at the origin, and the glyphs it is made of. Without glyphs when the
// text is one the glyphs cannot stand for (several lines, right to left, lines under or through it, a font without
// outlines): its path is then QPainterPath::addText's own.
struct TextOutline {
    QPainterPath path;
    std::vector<PlacedGlyphOutline> glyphs;
};

// The outline of a UTF-8 text in a font.
TextOutline outlineText(const std::string& text, const QFont& font);

// The bounding rectangle of a text's outline drawn with that pen, as QGraphicsPathItem::boundingRect gives it for the
// same path and pen (the control points of the stroked outline and of the outline).
QRectF strokedBounds(const TextOutline& text, const QPen& pen);

} // namespace painting
