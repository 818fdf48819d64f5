#pragma once

#include <QGraphicsPathItem>
#include <QPointF>
#include <QRawFont>

#include <string>
#include <vector>

// A schematic text: the glyph outlines of a text in the schematic font (painting::textPath), filled with the brush
// and outlined with the pen, the left end of its baseline at the origin.
//
// Filling and stroking the outlines of a thousand names costs a frame far more than the board may spend, so on a
// raster device, with the text upright and scaled alike both ways, each glyph is drawn once per zoom into a small
// image, its outline and fill together, and the frame copies the images to the glyphs' places. The glyph images are
// shared by every text in the same font, colour and pen; a glyph's place is kept to a quarter of a device pixel.
// Anything else (turned, sheared, printed, selected, pen and brush of two colours) draws the outlines as before.
class SchematicTextItem : public QGraphicsPathItem {
public:
    SchematicTextItem(const std::string& text, double mPx, QGraphicsItem* parent = nullptr);
    ~SchematicTextItem() override = default;

    const std::string& getText() const { return text; }

    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;

    // Whether the last paint copied glyph images rather than filling the outlines.
    bool lastPaintUsedGlyphImages() const { return usedGlyphImages; }

    // Drops every glyph image made so far (they are made again when next drawn).
    static void clearGlyphImages();
    // How many glyph images are kept now.
    static std::size_t glyphImageCount();

private:
    struct PlacedGlyph {
        int font;         // index of the glyph's font among the fonts the glyph images were made with
        quint32 index;    // the glyph in that font
        QPointF baseline; // the glyph's origin in item coordinates
    };

    // Lays the text out into glyphs. Leaves no glyphs when the layout does not cover the outlines (then the outlines
    // are drawn).
    void layOut(double mPx);
    bool paintGlyphImages(QPainter* painter, const QStyleOptionGraphicsItem* option);

    std::string text;
    std::vector<PlacedGlyph> glyphs;
    bool usedGlyphImages = false;
};
