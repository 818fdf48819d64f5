#pragma once

#include <QGraphicsPathItem>
#include <QPointF>

#include <QPen>
#include <QRectF>

#include <memory>
#include <string>
#include <vector>

#include "editor/qt/painters/GlyphOutlines.h"

// A schematic text: the glyph outlines of a text in the schematic font (painting::textPath), filled with the brush
// and outlined with the pen, the left end of its baseline at the origin.
//
// Each glyph is drawn from its stamp (see ShapeStamps.h), shared by every text in the same font, pen and brush. The
// glyphs of a text are laid over one another, which is the outlines' picture only when pen and fill are one opaque
// colour; otherwise, and wherever a stamp would not do, the outlines are drawn as they are.
//
// Its bounding rectangle is the toolkit's for its outline and pen, put together from its glyphs' (see
// GlyphOutlines.h) rather than by stroking the whole outline, which the view asks for of every text in a first frame.
class SchematicTextItem : public QGraphicsPathItem {
public:
    SchematicTextItem(const std::string& text, double mPx, QGraphicsItem* parent = nullptr);
    ~SchematicTextItem() override = default;

    const std::string& getText() const { return text; }

    QRectF boundingRect() const override;
    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;

    // Whether the last paint drew the glyphs' stamps rather than the outlines.
    bool lastPaintUsedStamps() const { return usedStamps; }

private:
    struct PlacedGlyph {
        int shape;        // the glyph's outline among the stamped shapes
        QPointF baseline; // the glyph's origin in item coordinates
    };

    // Lays the text out into glyphs, at its first paint: a sheet's texts out of view never need it. Leaves none when
    // the layout does not cover the outlines (then the outlines are drawn).
    void layOut();
    bool paintStamps(QPainter* painter, const QStyleOptionGraphicsItem* option);

    SchematicTextItem(const std::string& text, double mPx, std::shared_ptr<const painting::TextOutline> outline,
                      QGraphicsItem* parent);

    std::string text;
    double mPx;
    std::shared_ptr<const painting::TextOutline> outline;
    mutable bool boundsKnown = false;
    mutable QPen boundsPen;
    mutable QRectF bounds;
    bool laidOut = false;
    std::vector<PlacedGlyph> glyphs;
    bool usedStamps = false;
};
