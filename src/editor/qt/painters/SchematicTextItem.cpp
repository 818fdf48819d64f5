#include "editor/qt/painters/SchematicTextItem.h"

#include <QGlyphRun>
#include <QImage>
#include <QPaintEngine>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionGraphicsItem>
#include <QTextLayout>
#include <QTransform>

#include <bit>
#include <cmath>
#include <cstdint>
#include <functional>
#include <unordered_map>

#include "editor/qt/painters/PainterTheme.h"

namespace {

// A glyph's place on the device is kept to this fraction of a pixel: an eighth of a pixel off at most.
constexpr int kSteps = 4;
// Glyphs bigger than this on the device are drawn from their outlines: few of them fit on the board anyway.
constexpr double kLargestImagedGlyph = 400.0;
// The glyph images are all dropped once they hold more than this many bytes.
constexpr qsizetype kImageBudget = 48 * 1024 * 1024;

struct GlyphKey {
    int font;
    quint32 index;
    QRgb color;
    double penWidth; // 0: no pen
    double scale;    // device pixels per item unit
    int stepX;
    int stepY;
    bool antialiased;
    bool windingFill;

    bool operator==(const GlyphKey&) const = default;
};

struct GlyphKeyHash {
    std::size_t operator()(const GlyphKey& k) const {
        std::size_t h = std::hash<std::uint64_t>{}((std::uint64_t(k.font) << 32) | k.index);
        const auto mix = [&h](std::uint64_t v) {
            h ^= std::hash<std::uint64_t>{}(v) + 0x9e3779b97f4a7c15ULL + (h << 6) + (h >> 2);
        };
        mix(k.color);
        mix(std::bit_cast<std::uint64_t>(k.penWidth));
        mix(std::bit_cast<std::uint64_t>(k.scale));
        mix((std::uint64_t(k.stepX) << 16) | (std::uint64_t(k.stepY) << 2) | (k.antialiased ? 2u : 0u) |
            (k.windingFill ? 1u : 0u));
        return h;
    }
};

struct GlyphImage {
    QImage image;  // null for a glyph without ink (a space)
    QPoint offset; // the image's top left from the glyph's origin pixel
};

struct FontEntry {
    QRawFont font;
    std::unordered_map<quint32, QPainterPath> outlines;
};

// GUI thread only, like every painter.
std::vector<FontEntry>& fonts() {
    static std::vector<FontEntry> known;
    return known;
}

std::unordered_map<GlyphKey, GlyphImage, GlyphKeyHash>& images() {
    static std::unordered_map<GlyphKey, GlyphImage, GlyphKeyHash> made;
    return made;
}

qsizetype& imageBytes() {
    static qsizetype bytes = 0;
    return bytes;
}

int fontIndex(const QRawFont& font) {
    std::vector<FontEntry>& known = fonts();
    for (std::size_t i = 0; i < known.size(); ++i) {
        if (known[i].font == font) {
            return static_cast<int>(i);
        }
    }
    known.push_back({font, {}});
    return static_cast<int>(known.size() - 1);
}

const QPainterPath& outline(int font, quint32 index) {
    FontEntry& entry = fonts()[static_cast<std::size_t>(font)];
    const auto found = entry.outlines.find(index);
    if (found != entry.outlines.end()) {
        return found->second;
    }
    return entry.outlines.emplace(index, entry.font.pathForGlyph(index)).first->second;
}

// The glyph filled and outlined as QPainter::drawPath does it, its origin at (stepX, stepY) / kSteps of the pixel.
GlyphImage renderGlyph(const GlyphKey& key, const QPen& pen, const QBrush& brush) {
    QPainterPath path = outline(key.font, key.index);
    if (path.isEmpty()) {
        return {};
    }
    path.setFillRule(key.windingFill ? Qt::WindingFill : Qt::OddEvenFill);
    const double half = key.penWidth / 2;
    const QRectF box = path.boundingRect().adjusted(-half, -half, half, half);
    const double fx = static_cast<double>(key.stepX) / kSteps;
    const double fy = static_cast<double>(key.stepY) / kSteps;
    // A pixel of room on each side for the antialiased edge.
    const int left = static_cast<int>(std::floor(box.left() * key.scale + fx)) - 1;
    const int top = static_cast<int>(std::floor(box.top() * key.scale + fy)) - 1;
    const int right = static_cast<int>(std::ceil(box.right() * key.scale + fx)) + 1;
    const int bottom = static_cast<int>(std::ceil(box.bottom() * key.scale + fy)) + 1;
    GlyphImage glyph{QImage(right - left, bottom - top, QImage::Format_ARGB32_Premultiplied), QPoint(left, top)};
    glyph.image.fill(Qt::transparent);
    QPainter p(&glyph.image);
    p.setRenderHint(QPainter::Antialiasing, key.antialiased);
    p.translate(fx - left, fy - top);
    p.scale(key.scale, key.scale);
    p.setPen(pen);
    p.setBrush(brush);
    p.drawPath(path);
    return glyph;
}

const GlyphImage& glyphImage(const GlyphKey& key, const QPen& pen, const QBrush& brush) {
    auto& made = images();
    const auto found = made.find(key);
    if (found != made.end()) {
        return found->second;
    }
    GlyphImage glyph = renderGlyph(key, pen, brush);
    if (imageBytes() + glyph.image.sizeInBytes() > kImageBudget) {
        made.clear();
        imageBytes() = 0;
    }
    imageBytes() += glyph.image.sizeInBytes();
    return made.emplace(key, std::move(glyph)).first->second;
}

// The pixel holding a device coordinate and the step within it, carried into the next pixel when it rounds up.
std::pair<int, int> pixelAndStep(double device) {
    double pixel = std::floor(device);
    int step = static_cast<int>(std::lround((device - pixel) * kSteps));
    if (step == kSteps) {
        pixel += 1;
        step = 0;
    }
    return {static_cast<int>(pixel), step};
}

} // namespace

SchematicTextItem::SchematicTextItem(const std::string& text, double mPx, QGraphicsItem* parent)
    : QGraphicsPathItem(painting::textPath(text, mPx), parent), text(text) {
    layOut(mPx);
}

void SchematicTextItem::layOut(double mPx) {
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
    const bool oneLine = !layout.createLine().isValid();
    layout.endLayout();
    if (!oneLine) {
        return;
    }
    // The layout's first baseline lies at the line's ascent; the outlines have theirs at 0.
    const QPointF baseline(0, line.ascent());
    QRectF covered;
    for (const QGlyphRun& run : layout.glyphRuns()) {
        const int font = fontIndex(run.rawFont());
        const QList<quint32> indexes = run.glyphIndexes();
        const QList<QPointF> positions = run.positions();
        for (qsizetype i = 0; i < indexes.size() && i < positions.size(); ++i) {
            const QPointF at = positions[i] - baseline;
            glyphs.push_back({font, indexes[i], at});
            const QPainterPath& glyph = outline(font, indexes[i]);
            if (!glyph.isEmpty()) {
                covered |= glyph.boundingRect().translated(at);
            }
        }
    }
    // The glyphs must cover the outlines as drawn; a text laid out otherwise keeps to its outlines.
    const QRectF drawn = path().boundingRect();
    const double slack = 0.5;
    if (std::abs(covered.left() - drawn.left()) > slack || std::abs(covered.top() - drawn.top()) > slack ||
        std::abs(covered.right() - drawn.right()) > slack || std::abs(covered.bottom() - drawn.bottom()) > slack) {
        glyphs.clear();
    }
}

void SchematicTextItem::paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) {
    usedGlyphImages = paintGlyphImages(painter, option);
    if (!usedGlyphImages) {
        QGraphicsPathItem::paint(painter, option, widget);
    }
}

bool SchematicTextItem::paintGlyphImages(QPainter* painter, const QStyleOptionGraphicsItem* option) {
    if (glyphs.empty() || (option != nullptr && (option->state & QStyle::State_Selected))) {
        return false;
    }
    const QPaintEngine* engine = painter->paintEngine();
    if (engine == nullptr || engine->type() != QPaintEngine::Raster) {
        return false;
    }
    const QTransform world = painter->worldTransform();
    if (world.type() > QTransform::TxScale || world.m11() != world.m22()) {
        return false;
    }
    // The glyphs are composed one over another: that is the outline's picture only when pen and fill are one opaque
    // colour.
    const QPen& itemPen = pen();
    const QBrush& itemBrush = brush();
    if (itemBrush.style() != Qt::SolidPattern || !itemBrush.isOpaque()) {
        return false;
    }
    const bool stroked = itemPen.style() != Qt::NoPen;
    if (stroked && (itemPen.style() != Qt::SolidLine || itemPen.isCosmetic() || itemPen.brush() != itemBrush ||
                    itemPen.joinStyle() != Qt::RoundJoin || itemPen.capStyle() != Qt::RoundCap)) {
        return false;
    }
    const double ratio = painter->device() != nullptr ? painter->device()->devicePixelRatio() : 1.0;
    const double scale = world.m11() * ratio;
    if (!std::isfinite(scale) || !(scale > 0) || path().boundingRect().height() * scale > kLargestImagedGlyph) {
        return false;
    }
    GlyphKey key{0,
                 0,
                 itemBrush.color().rgba(),
                 stroked ? itemPen.widthF() : 0.0,
                 scale,
                 0,
                 0,
                 painter->testRenderHint(QPainter::Antialiasing),
                 path().fillRule() == Qt::WindingFill};
    painter->save();
    painter->resetTransform();
    for (const PlacedGlyph& glyph : glyphs) {
        const QPointF device = world.map(glyph.baseline) * ratio;
        const auto [x, stepX] = pixelAndStep(device.x());
        const auto [y, stepY] = pixelAndStep(device.y());
        key.font = glyph.font;
        key.index = glyph.index;
        key.stepX = stepX;
        key.stepY = stepY;
        const GlyphImage& image = glyphImage(key, itemPen, itemBrush);
        if (image.image.isNull()) {
            continue;
        }
        // Device pixels to the painter's own units; at a ratio of 1 both are the same whole pixels.
        const QPoint pixel(x + image.offset.x(), y + image.offset.y());
        if (ratio == 1.0) {
            painter->drawImage(pixel, image.image);
        } else {
            painter->drawImage(
                QRectF(pixel.x() / ratio, pixel.y() / ratio, image.image.width() / ratio, image.image.height() / ratio),
                image.image);
        }
    }
    painter->restore();
    return true;
}

void SchematicTextItem::clearGlyphImages() {
    images().clear();
    imageBytes() = 0;
}

std::size_t SchematicTextItem::glyphImageCount() {
    return images().size();
}
