#include "editor/qt/painters/ShapeStamps.h"

#include <QImage>
#include <QPaintEngine>
#include <QPainter>
#include <QTransform>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <functional>
#include <unordered_map>
#include <utility>
#include <vector>

namespace painting {

namespace {

// Steps per device pixel to which a stamp's place is kept.
constexpr int kSteps = 4;
// The stamps are all dropped once they hold more than this many bytes.
constexpr qsizetype kStampBudget = 64 * 1024 * 1024;

// The library's integer hash is the identity; stamps keys differ in few bits, so each word is scrambled first.
std::uint64_t scramble(std::uint64_t v) {
    v += 0x9e3779b97f4a7c15ULL;
    v = (v ^ (v >> 30)) * 0xbf58476d1ce4e5b9ULL;
    v = (v ^ (v >> 27)) * 0x94d049bb133111ebULL;
    return v ^ (v >> 31);
}

void mix(std::size_t& h, std::uint64_t v) {
    h = static_cast<std::size_t>(scramble(h ^ v));
}

std::size_t outlineHash(const QPainterPath& outline) {
    std::size_t h = static_cast<std::size_t>(outline.fillRule());
    for (int i = 0; i < outline.elementCount(); ++i) {
        const QPainterPath::Element e = outline.elementAt(i);
        mix(h, static_cast<std::uint64_t>(e.type));
        mix(h, std::bit_cast<std::uint64_t>(e.x));
        mix(h, std::bit_cast<std::uint64_t>(e.y));
    }
    return h;
}

struct Shapes {
    std::vector<QPainterPath> outlines;
    std::unordered_multimap<std::size_t, int> byHash;
};

Shapes& shapes() {
    static Shapes known;
    return known;
}

struct StampKey {
    int shape;
    QRgb penColor;
    double penWidth;
    int penShape; // style, cap and join
    QRgb brushColor;
    int brushStyle;
    double scale; // device pixels per painter unit
    int stepX;
    int stepY;
    bool antialiased;

    bool operator==(const StampKey&) const = default;
};

struct StampKeyHash {
    std::size_t operator()(const StampKey& k) const {
        std::size_t h = static_cast<std::size_t>(scramble((std::uint64_t(std::uint32_t(k.shape)) << 32) | k.penColor));
        mix(h, std::bit_cast<std::uint64_t>(k.penWidth));
        mix(h, (std::uint64_t(std::uint32_t(k.penShape)) << 32) | k.brushColor);
        mix(h, std::bit_cast<std::uint64_t>(k.scale));
        mix(h, (std::uint64_t(std::uint32_t(k.brushStyle)) << 16) | (std::uint64_t(k.stepX) << 8) |
                   (std::uint64_t(k.stepY) << 1) | (k.antialiased ? 1u : 0u));
        return h;
    }
};

struct Stamp {
    QImage image;  // null for a shape that leaves no ink
    QPoint offset; // the image's top left from the pixel of the shape's origin
};

struct Stamps {
    std::unordered_map<StampKey, Stamp, StampKeyHash> made;
    qsizetype bytes = 0;
};

Stamps& stamps() {
    static Stamps kept;
    return kept;
}

bool isLine(const QPainterPath& outline) {
    return outline.elementCount() == 2 && outline.elementAt(0).isMoveTo() && outline.elementAt(1).isLineTo();
}

void drawOutline(QPainter& painter, const QPainterPath& outline) {
    if (isLine(outline)) {
        painter.drawLine(QLineF(outline.elementAt(0), outline.elementAt(1)));
    } else {
        painter.drawPath(outline);
    }
}

// The reach of the pen beyond the outline, in painter units.
double penReach(const QPen& pen) {
    if (pen.style() == Qt::NoPen) {
        return 0.0;
    }
    // A miter may reach its limit times half the width; round and bevel joins and every cap stay within it.
    const double half = pen.widthF() / 2;
    const double factor = pen.joinStyle() == Qt::MiterJoin || pen.joinStyle() == Qt::SvgMiterJoin
                              ? std::max(pen.miterLimit(), std::sqrt(2.0))
                              : std::sqrt(2.0);
    return half * factor;
}

Stamp makeStamp(const StampKey& key, const QPen& pen, const QBrush& brush) {
    const QPainterPath& outline = shapeOutline(key.shape);
    if (outline.isEmpty()) {
        return {};
    }
    const double reach = penReach(pen);
    const QRectF box = outline.controlPointRect().adjusted(-reach, -reach, reach, reach);
    const double fx = static_cast<double>(key.stepX) / kSteps;
    const double fy = static_cast<double>(key.stepY) / kSteps;
    // A pixel of room on each side for the antialiased edge.
    const int left = static_cast<int>(std::floor(box.left() * key.scale + fx)) - 1;
    const int top = static_cast<int>(std::floor(box.top() * key.scale + fy)) - 1;
    const int right = static_cast<int>(std::ceil(box.right() * key.scale + fx)) + 1;
    const int bottom = static_cast<int>(std::ceil(box.bottom() * key.scale + fy)) + 1;
    const QSize size(right - left, bottom - top);
    // Drawn on one scratch image that grows as needed: an image makes its paint engine once, and making one per stamp
    // was most of what a first frame at a new zoom cost.
    static QImage scratch;
    if (scratch.width() < size.width() || scratch.height() < size.height()) {
        scratch = QImage(std::max(scratch.width(), size.width()), std::max(scratch.height(), size.height()),
                         QImage::Format_ARGB32_Premultiplied);
    }
    QPainter p(&scratch);
    p.setCompositionMode(QPainter::CompositionMode_Source);
    p.fillRect(QRect(QPoint(0, 0), size), Qt::transparent);
    p.setCompositionMode(QPainter::CompositionMode_SourceOver);
    p.setRenderHint(QPainter::Antialiasing, key.antialiased);
    p.translate(fx - left, fy - top);
    p.scale(key.scale, key.scale);
    p.setPen(pen);
    p.setBrush(brush);
    drawOutline(p, outline);
    p.end();
    Stamp stamp{scratch.copy(QRect(QPoint(0, 0), size)), QPoint(left, top)};
    return stamp;
}

const Stamp& stampFor(const StampKey& key, const QPen& pen, const QBrush& brush) {
    Stamps& kept = stamps();
    const auto found = kept.made.find(key);
    if (found != kept.made.end()) {
        return found->second;
    }
    Stamp stamp = makeStamp(key, pen, brush);
    if (kept.bytes + stamp.image.sizeInBytes() > kStampBudget) {
        kept.made.clear();
        kept.bytes = 0;
    }
    kept.bytes += stamp.image.sizeInBytes();
    return kept.made.emplace(key, std::move(stamp)).first->second;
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

// Scales that differ in their last bits only, as a target rectangle worked out from a zoom may give them.
bool alike(double a, double b) {
    return std::abs(a - b) <= 1e-9 * std::max(std::abs(a), std::abs(b));
}

bool stampable(const QPen& pen, const QBrush& brush) {
    if (brush.style() != Qt::NoBrush && brush.style() != Qt::SolidPattern) {
        return false;
    }
    if (pen.style() == Qt::NoPen) {
        return true;
    }
    return pen.style() == Qt::SolidLine && !pen.isCosmetic() && pen.brush().style() == Qt::SolidPattern &&
           pen.widthF() > 0.0;
}

} // namespace

int shapeId(const QPainterPath& outline) {
    Shapes& known = shapes();
    const std::size_t h = outlineHash(outline);
    const auto [first, last] = known.byHash.equal_range(h);
    for (auto it = first; it != last; ++it) {
        const QPainterPath& candidate = known.outlines[static_cast<std::size_t>(it->second)];
        if (candidate == outline && candidate.fillRule() == outline.fillRule()) {
            return it->second;
        }
    }
    const int id = static_cast<int>(known.outlines.size());
    known.outlines.push_back(outline);
    known.byHash.emplace(h, id);
    return id;
}

const QPainterPath& shapeOutline(int id) {
    return shapes().outlines.at(static_cast<std::size_t>(id));
}

bool drawStamp(QPainter& painter, int id, QPointF origin, const QPen& pen, const QBrush& brush) {
    const QPaintEngine* engine = painter.paintEngine();
    if (engine == nullptr || engine->type() != QPaintEngine::Raster ||
        painter.compositionMode() != QPainter::CompositionMode_SourceOver || !stampable(pen, brush)) {
        return false;
    }
    const QTransform world = painter.worldTransform();
    const QTransform onDevice = painter.deviceTransform();
    if (world.type() > QTransform::TxScale || !alike(world.m11(), world.m22()) || !(world.m11() > 0.0) ||
        onDevice.type() > QTransform::TxScale || !alike(onDevice.m11(), onDevice.m22())) {
        return false;
    }
    // The device's pixel ratio, read off the painter: asking the device costs a widget metric per stamp.
    const double scale = onDevice.m11();
    const double ratio = scale / world.m11();
    if (!std::isfinite(scale) || !(scale > 0.0) || !std::isfinite(ratio)) {
        return false;
    }
    const QPainterPath& outline = shapeOutline(id);
    const double reach = penReach(pen);
    const QRectF box = outline.controlPointRect().adjusted(-reach, -reach, reach, reach);
    if (box.width() * scale > kLargestStamp || box.height() * scale > kLargestStamp) {
        return false;
    }
    const QPointF device = world.map(origin) * ratio;
    const auto [x, stepX] = pixelAndStep(device.x());
    const auto [y, stepY] = pixelAndStep(device.y());
    const int penShape = pen.style() == Qt::NoPen
                             ? 0
                             : (static_cast<int>(pen.style()) | (static_cast<int>(pen.capStyle()) << 4) |
                                (static_cast<int>(pen.joinStyle()) << 12));
    const StampKey key{id,
                       pen.style() == Qt::NoPen ? 0u : pen.color().rgba(),
                       pen.style() == Qt::NoPen ? 0.0 : pen.widthF(),
                       penShape,
                       brush.style() == Qt::NoBrush ? 0u : brush.color().rgba(),
                       static_cast<int>(brush.style()),
                       scale,
                       stepX,
                       stepY,
                       painter.testRenderHint(QPainter::Antialiasing)};
    // A miter limit beyond the default changes the picture as well.
    if (pen.style() != Qt::NoPen && (pen.joinStyle() == Qt::MiterJoin || pen.joinStyle() == Qt::SvgMiterJoin) &&
        pen.miterLimit() != QPen().miterLimit()) {
        return false;
    }
    const Stamp& stamp = stampFor(key, pen, brush);
    if (stamp.image.isNull()) {
        return true;
    }
    const QPoint pixel(x + stamp.offset.x(), y + stamp.offset.y());
    // Straight onto the device's pixels; setting the transform back is cheaper than saving the whole state.
    painter.setWorldTransform(QTransform());
    if (ratio == 1.0) {
        painter.drawImage(pixel, stamp.image);
    } else {
        // Device pixels to the painter's own units.
        painter.drawImage(
            QRectF(pixel.x() / ratio, pixel.y() / ratio, stamp.image.width() / ratio, stamp.image.height() / ratio),
            stamp.image);
    }
    painter.setWorldTransform(world);
    return true;
}

std::size_t stampCount() {
    return stamps().made.size();
}

void clearStamps() {
    Stamps& kept = stamps();
    kept.made.clear();
    kept.bytes = 0;
}

} // namespace painting
