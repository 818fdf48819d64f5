#include "waveviewer/qt/ZoomableWave.h"

#include <QGraphicsPathItem>
#include <QGraphicsScene>
#include <QPainter>
#include <QPolygonF>

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>
#include <vector>

#include "core/Logger.h"
#include "waveviewer/qt/ColumnRuns.h"
#include "waveviewer/qt/DevicePathItem.h"
#include "widgets/qt/assets/QtColorAsset.h"

namespace wave_viewer {

namespace {

// A chunk item that tells its wave when the scene deletes it, so that the wave never touches a deleted item.
class ChunkItem : public DevicePathItem {
public:
    explicit ChunkItem(QGraphicsPathItem** owner) : owner_(owner) {}
    ~ChunkItem() override {
        if (owner_ != nullptr) {
            *owner_ = nullptr;
        }
    }
    void release() { owner_ = nullptr; }

    // The spikes drawn with the path: strokes from a point of it to the view's edge (see Spike).
    void setSpikes(std::vector<Spike> spikes) {
        if (spikes.empty() && spikes_.empty()) {
            return;
        }
        prepareGeometryChange();
        spikes_ = std::move(spikes);
        if (!spikes_.empty()) {
            QPointF low(spikes_.front().x, spikes_.front().y);
            QPointF high = low;
            for (const Spike& spike : spikes_) {
                low = QPointF(std::min(low.x(), spike.x), std::min(low.y(), spike.y));
                high = QPointF(std::max(high.x(), spike.x), std::max(high.y(), spike.y));
            }
            spikeStarts_ = QRectF(low, high);
        }
        update();
    }

protected:
    // Drawn without antialiasing (see DevicePathItem): solid pixels of the wave's colour, one pixel wide (the wave's
    // one pen; see wavePen), each pixel column as the run of rows its lines cross there (see ColumnRuns). Any other
    // pen is stroked.
    void drawOnDevice(QPainter& painter, const QTransform& toDevice) const override {
        const QPen& line = pen();
        const bool runs = line.isCosmetic() && line.widthF() <= 1.0 && line.style() == Qt::SolidLine &&
                          line.brush().style() == Qt::SolidPattern && toDevice.type() <= QTransform::TxScale &&
                          painter.device() != nullptr;
        if (!runs) {
            QPainterPath onDevice = toDevice.map(path());
            addSpikes(onDevice, toDevice);
            painter.setBrush(Qt::NoBrush);
            painter.setPen(line);
            painter.drawPath(onDevice);
            return;
        }
        QRect area(0, 0, painter.device()->width(), painter.device()->height());
        if (painter.hasClipping()) {
            area &= painter.clipBoundingRect().toAlignedRect();
        }
        ColumnRuns columns(area);
        columns.addPath(path(), toDevice);
        if (!spikes_.empty()) {
            QPainterPath spikes;
            addSpikes(spikes, toDevice);
            columns.addPath(spikes, QTransform());
        }
        const QVector<QRect> rects = columns.rects();
        painter.setPen(Qt::NoPen);
        painter.setBrush(line.color());
        painter.drawRects(rects.constData(), static_cast<int>(rects.size()));
    }

public:
    // The path's extent with room for the pen. The toolkit's own would outline the whole path with the pen on every
    // new path, which costs a dense wave more than drawing it; cosmetic pens keep their width on screen whatever the
    // scale, which a rectangle in item units cannot follow, and the views repaint whole, so room for two pixels at
    // the scale of one unit is enough.
    //
    // The spikes are held from where they start: they run on to the view's edge, wherever that lies, which a rectangle
    // that the view can still map onto its pixels could not hold at every scale; they are drawn while their line is.
    QRectF boundingRect() const override {
        const double room = pen().widthF() + 1.0;
        QRectF held = path().controlPointRect();
        if (!spikes_.empty()) {
            held = path().isEmpty() ? spikeStarts_
                                    : QRectF(QPointF(std::min(held.left(), spikeStarts_.left()),
                                                     std::min(held.top(), spikeStarts_.top())),
                                             QPointF(std::max(held.right(), spikeStarts_.right()),
                                                     std::max(held.bottom(), spikeStarts_.bottom())));
        }
        return held.adjusted(-room, -room, room, room);
    }

private:
    // Appends each spike to the path in device pixels: from its start to well beyond the device's edge on its side.
    void addSpikes(QPainterPath& onDevice, const QTransform& toDevice) const {
        constexpr double BEYOND = 1e6; // device pixels, beyond any view's edge
        for (const Spike& spike : spikes_) {
            const QPointF start = toDevice.map(QPointF(spike.x, spike.y));
            const QPointF ahead = toDevice.map(QPointF(spike.x, spike.y + spike.toward));
            const double direction = ahead.y() - start.y();
            if (!(std::isfinite(start.x()) && std::isfinite(start.y()) && direction != 0.0)) {
                continue;
            }
            onDevice.moveTo(start);
            onDevice.lineTo(start.x(), direction < 0.0 ? -BEYOND : BEYOND);
        }
    }

    QGraphicsPathItem** owner_;
    std::vector<Spike> spikes_;
    QRectF spikeStarts_;
};

// The one pen of a wave's three items: a wave looks the same in every chunk.
QPen wavePen(const QColor& color) {
    constexpr double WIDTH = 1.0;
    QPen pen(QBrush(color), WIDTH, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    pen.setCosmetic(true);
    return pen;
}

} // namespace

ZoomableWave::ZoomableWave(PreparedWave prepared, std::shared_ptr<AxisAdapter>& sharedXAxis, AssetManager* manager)
    : wave(std::move(prepared.wave)), xAxis(sharedXAxis), yAxis(std::move(prepared.yAxis)),
      downsampler(std::move(prepared.downsampler)), assetManager(manager), pen(wavePen(QColor())),
      levels(std::move(prepared.levels)), extremes(std::move(prepared.extremes)) {
    downsampler->xAxis = xAxis.get();
    downsampler->yAxis = yAxis.get();
    createItems();
}

void ZoomableWave::createItems() {
    centralItem = new ChunkItem(&centralItem);
    leftItem = new ChunkItem(&leftItem);
    rightItem = new ChunkItem(&rightItem);
    for (QGraphicsPathItem* item : {centralItem, leftItem, rightItem}) {
        item->setPen(pen);
    }
    refresh(1.0, 0.5 * xAxis->max);
}

ZoomableWave::~ZoomableWave() {
    for (QGraphicsPathItem* item : {centralItem, leftItem, rightItem}) {
        if (item == nullptr) {
            continue;
        }
        static_cast<ChunkItem*>(item)->release();
        if (item->scene() == nullptr) {
            delete item;
        }
    }
}

void ZoomableWave::refresh(double zoom, double centre, double viewWidth) {
    prepare(zoom, centre, viewWidth);
    apply();
}

void ZoomableWave::placeWindow(Frame& frame, double centre, double span, double columnWidth) const {
    // Window beyond the view on either side, in view widths: a new zoom makes the paths again whatever the window
    // (their columns change), so a wide one would only make, and stroke, more columns each time; a twentieth of a view
    // holds the lines that enter the view and a little widening of it.
    constexpr double VIEWS_EACH_SIDE = 0.05;
    constexpr double MOST_VIEWS = 6.0; // widest window, in view widths, before it is cut again
    // A share of a column by which the view's column edges may differ from the paths' before they are made again.
    constexpr double COLUMN_SLACK = 1e-3;
    frame.windowFrom = windowFrom_;
    frame.windowTo = windowTo_;
    frame.columns = columns_;
    frame.newWindow = false;
    const bool bounded =
        std::isfinite(span) && span > 0.0 && std::isfinite(centre) && std::isfinite(columnWidth) && columnWidth > 0.0;
    if (bounded) {
        const double shift = (centre - columns_.origin) / columnWidth;
        const bool sameColumns = columnWidth == columns_.width && std::abs(shift - std::round(shift)) <= COLUMN_SLACK;
        const bool serves = sameColumns && centre - 0.5 * span >= windowFrom_ && centre + 0.5 * span <= windowTo_ &&
                            windowTo_ - windowFrom_ <= MOST_VIEWS * span;
        if (serves) {
            return;
        }
        const double half = (0.5 + VIEWS_EACH_SIDE) * span;
        frame.windowFrom = centre - half;
        frame.windowTo = centre + half;
        frame.columns = ColumnGrid{centre, columnWidth};
    } else if (std::isinf(windowFrom_) && std::isinf(windowTo_)) {
        return;
    } else {
        frame.windowFrom = -std::numeric_limits<double>::infinity();
        frame.windowTo = std::numeric_limits<double>::infinity();
        frame.columns = ColumnGrid{};
    }
    frame.newWindow = true;
}

void ZoomableWave::refresh(double zoom, double centre) {
    prepare(zoom, centre, viewWidth_);
    apply();
}

ZoomableWave::Frame ZoomableWave::plan(double zoom, double centre, double viewWidth) const {
    Frame frame;
    frame.viewWidth = std::isfinite(viewWidth) && viewWidth > 0.0 ? viewWidth : 0.0;
    frame.choice = chooseChunks(levels, downsampler->factor, zoom, centre);
    // The seconds a column of the view spans, and the view: the window the paths are cut to must hold it.
    const double columnWidth = frame.viewWidth > 0.0 ? 1.0 / (zoom * xAxis->scale) : 0.0;
    const double span = frame.viewWidth * columnWidth;
    placeWindow(frame, centre, span, columnWidth);
    const ChunkChoice& choice = frame.choice;
    if (choice.level == currentLevel && choice.chunk == currentChunk && !frame.newWindow) {
        frame.unchanged = true;
        return frame;
    }
    // The paths still shown are kept (see show); the others are made.
    for (const int k : {choice.left, choice.central, choice.right}) {
        const std::pair<int, int> key{choice.level, k};
        if (k < 0 || std::find(frame.toMake.begin(), frame.toMake.end(), key) != frame.toMake.end() ||
            (!frame.newWindow && shown_.count(key) != 0)) {
            continue;
        }
        frame.toMake.push_back(key);
    }
    return frame;
}

void ZoomableWave::make(Frame& frame) const {
    for (const auto& [level, k] : frame.toMake) {
        frame.made.emplace(std::make_pair(level, k), makeChunk(level, k, frame));
    }
    frame.complete = true;
}

void ZoomableWave::show(Frame frame) {
    if (!frame.unchanged && !frame.complete) {
        return;
    }
    viewWidth_ = frame.viewWidth;
    if (frame.unchanged) {
        return;
    }
    // Planned against what is shown: each path not made is shown already.
    const ChunkChoice& choice = frame.choice;
    std::map<std::pair<int, int>, ShownChunk> chunks;
    for (const int k : {choice.left, choice.central, choice.right}) {
        const std::pair<int, int> key{choice.level, k};
        if (k < 0 || chunks.count(key) != 0) {
            continue;
        }
        const auto made = frame.made.find(key);
        const auto kept = frame.newWindow ? shown_.end() : shown_.find(key);
        if (made == frame.made.end() && kept == shown_.end()) {
            return;
        }
        chunks.emplace(key, made != frame.made.end() ? std::move(made->second) : kept->second);
    }
    windowFrom_ = frame.windowFrom;
    windowTo_ = frame.windowTo;
    columns_ = frame.columns;
    ostrel::log << ostrel::DEBUG << "i, j: " << choice.level << " " << choice.chunk << std::endl;
    const struct {
        QGraphicsPathItem* item;
        int chunk;
        const char* label;
    } items[] = {{leftItem, choice.left, "Left Path:"},
                 {centralItem, choice.central, "Central Path:"},
                 {rightItem, choice.right, "Right Path:"}};
    for (const auto& entry : items) {
        const int elements = show(entry.item, choice.level, entry.chunk, chunks);
        if (entry.chunk >= 0) {
            ostrel::log << ostrel::DEBUG << entry.label << elements << std::endl;
        }
    }
    shown_ = std::move(chunks);
    currentLevel = choice.level;
    currentChunk = choice.chunk;
}

void ZoomableWave::prepare(double zoom, double centre, double viewWidth) {
    pending_.reset();
    Frame frame = plan(zoom, centre, viewWidth);
    make(frame);
    pending_ = std::move(frame);
}

void ZoomableWave::addReads(double zoom, double centre, ColumnReads& reads) const {
    if (levels.empty()) {
        return;
    }
    const ChunkChoice choice = chooseChunks(levels, downsampler->factor, zoom, centre);
    const Level& level = levels[static_cast<std::size_t>(choice.level)];
    for (const int k : {choice.left, choice.central, choice.right}) {
        if (k < 0 || static_cast<std::size_t>(k) >= level.chunks.size()) {
            continue;
        }
        const Chunk& range = level.chunks[static_cast<std::size_t>(k)];
        const std::size_t first = level.sampleIndex(range.first);
        const std::size_t last = level.sampleIndex(range.last);
        reads.add(wave->times.recorded(), first, last);
        reads.add(wave->values, first, last);
    }
}

void ZoomableWave::apply() {
    if (!pending_) {
        return;
    }
    Frame frame = std::move(*pending_);
    pending_.reset();
    show(std::move(frame));
}

ZoomableWave::ShownChunk ZoomableWave::makeChunk(int level, int k, const Frame& frame) const {
    const Level& chosen = levels[static_cast<std::size_t>(level)];
    const auto chunkIndex = static_cast<std::size_t>(k);
    QPolygonF polygon;
    ShownChunk chunk;
    const auto takePoints = [&](const ChunkPoints& points) {
        polygon.clear();
        polygon.reserve(static_cast<qsizetype>(points.xs.size()));
        for (std::size_t p = 0; p < points.xs.size(); ++p) {
            polygon.append(QPointF(points.xs[p], points.ys[p]));
        }
        chunk.originX = points.originX;
        chunk.spikes = points.spikes;
    };
    const Chunk& range = chosen.chunks[chunkIndex];
    if (std::isinf(frame.windowFrom) && std::isinf(frame.windowTo)) {
        polygon.reserve(static_cast<qsizetype>(range.last - range.first + 1));
        bool infinite = false;
        chunk.originX = forEachChunkPoint(*wave, chosen, chunkIndex, *xAxis, *yAxis, [&](double x, double y) {
            infinite = infinite || std::isinf(y);
            polygon.append(QPointF(x, y));
        });
        if (infinite) {
            // Seldom: made again, with the infinite samples as spikes.
            ChunkPoints points = chunkPoints(*wave, chosen, chunkIndex, *xAxis, *yAxis);
            liftInfinities(points, *yAxis);
            takePoints(points);
        }
    } else {
        takePoints(columnPoints(*wave, extremes, chosen.sampleIndex(range.first), chosen.sampleIndex(range.last),
                                frame.columns, frame.windowFrom, frame.windowTo, *xAxis, *yAxis));
    }
    chunk.path.addPolygon(polygon);
    return chunk;
}

int ZoomableWave::show(QGraphicsPathItem* item, int level, int k,
                       const std::map<std::pair<int, int>, ShownChunk>& chunks) {
    if (k < 0) {
        if (item != nullptr) {
            static_cast<ChunkItem*>(item)->setSpikes({});
            item->setPath(emptyPath);
        }
        return 0;
    }
    const ShownChunk& chunk = chunks.at({level, k});
    if (item != nullptr) {
        static_cast<ChunkItem*>(item)->setSpikes(chunk.spikes);
        item->setPath(chunk.path);
        item->setPos(chunk.originX, 0.0);
    }
    return chunk.path.elementCount();
}

void ZoomableWave::setColor(const std::string& newName) {
    colorName = newName;
    QColor color;
    ColorAsset* asset = assetManager != nullptr ? assetManager->getColor(colorName) : nullptr;
    if (auto* qtAsset = dynamic_cast<QtColorAsset*>(asset)) {
        color = qtAsset->getColor();
    } else if (asset != nullptr) {
        color = QColor::fromString(QString::fromStdString(asset->getRawStr()));
    }
    pen = wavePen(color);
    for (QGraphicsPathItem* item : {centralItem, leftItem, rightItem}) {
        if (item != nullptr) {
            item->setPen(pen);
        }
    }
}

} // namespace wave_viewer
