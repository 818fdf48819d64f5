#include "waveviewer/qt/ZoomableWave.h"

#include <QGraphicsPathItem>
#include <QGraphicsScene>
#include <QPainter>
#include <QPolygonF>

#include <cmath>
#include <limits>

#include "core/Logger.h"
#include "widgets/qt/assets/QtColorAsset.h"

namespace wave_viewer {

namespace {

// A chunk item that tells its wave when the scene deletes it, so that the wave never touches a deleted item.
class ChunkItem : public QGraphicsPathItem {
public:
    explicit ChunkItem(QGraphicsPathItem** owner) : owner_(owner) {}
    ~ChunkItem() override {
        if (owner_ != nullptr) {
            *owner_ = nullptr;
        }
    }
    void release() { owner_ = nullptr; }

    // Stroked in device pixels. The lanes scale their views unequally (time across, values up), and under such a
    // transform the toolkit strokes a path by outlining and triangulating it, which costs many times the stroke
    // itself; the pens are cosmetic, so the lines come out the same.
    void paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*) override {
        const QTransform toDevice = painter->worldTransform();
        painter->setWorldTransform(QTransform());
        painter->setPen(pen());
        painter->setBrush(Qt::NoBrush);
        painter->drawPath(toDevice.map(path()));
        // The views do not save the painter's state around each item.
        painter->setWorldTransform(toDevice);
    }

private:
    QGraphicsPathItem** owner_;
};

QPen wavePen(const QColor& color, double width) {
    QPen pen(QBrush(color), width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    pen.setCosmetic(true);
    return pen;
}

} // namespace

ZoomableWave::ZoomableWave(std::unique_ptr<Wave> newWave, std::shared_ptr<AxisAdapter>& sharedXAxis,
                           std::unique_ptr<AxisAdapter> newYAxis, std::unique_ptr<Downsampler> newDownsampler,
                           AssetManager* manager)
    : wave(std::move(newWave)), xAxis(sharedXAxis), yAxis(std::move(newYAxis)), downsampler(std::move(newDownsampler)),
      assetManager(manager), centralPen(wavePen(QColor(), 2.0)), leftPen(wavePen(QColor(), 1.0)),
      rightPen(wavePen(QColor(), 1.0)) {
    // The pyramid first: a refusal then leaves no item behind.
    downsampler->createZ(*wave, xAxis.get(), yAxis.get(), levels);
    createItems();
}

ZoomableWave::ZoomableWave(PreparedWave prepared, std::shared_ptr<AxisAdapter>& sharedXAxis, AssetManager* manager)
    : wave(std::move(prepared.wave)), xAxis(sharedXAxis), yAxis(std::move(prepared.yAxis)),
      downsampler(std::move(prepared.downsampler)), assetManager(manager), centralPen(wavePen(QColor(), 2.0)),
      leftPen(wavePen(QColor(), 1.0)), rightPen(wavePen(QColor(), 1.0)), levels(std::move(prepared.levels)) {
    downsampler->xAxis = xAxis.get();
    downsampler->yAxis = yAxis.get();
    createItems();
}

void ZoomableWave::createItems() {
    centralItem = new ChunkItem(&centralItem);
    leftItem = new ChunkItem(&leftItem);
    rightItem = new ChunkItem(&rightItem);
    for (QGraphicsPathItem* item : {centralItem, leftItem, rightItem}) {
        item->setPen(centralPen);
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
    viewWidth_ = std::isfinite(viewWidth) && viewWidth > 0.0 ? viewWidth : 0.0;
    refresh(zoom, centre);
}

bool ZoomableWave::keepWindow(double centre, double span) {
    constexpr double VIEWS_EACH_SIDE = 1.0; // window beyond the view on either side, in view widths
    constexpr double MOST_VIEWS = 6.0;      // widest window, in view widths, before it is cut again
    double from = -std::numeric_limits<double>::infinity();
    double to = std::numeric_limits<double>::infinity();
    const bool bounded = std::isfinite(span) && span > 0.0 && std::isfinite(centre);
    if (bounded) {
        const bool serves = centre - 0.5 * span >= windowFrom_ && centre + 0.5 * span <= windowTo_ &&
                            windowTo_ - windowFrom_ <= MOST_VIEWS * span;
        if (serves) {
            return true;
        }
        const double half = (0.5 + VIEWS_EACH_SIDE) * span;
        from = centre - half;
        to = centre + half;
    } else if (std::isinf(windowFrom_) && std::isinf(windowTo_)) {
        return true;
    }
    windowFrom_ = from;
    windowTo_ = to;
    shown_.clear();
    return false;
}

void ZoomableWave::refresh(double zoom, double centre) {
    const ChunkChoice choice = chooseChunks(levels, downsampler->factor, zoom, centre);
    ostrel::log << ostrel::DEBUG << "raw i: " << -std::trunc(std::log(zoom) / std::log(downsampler->factor))
                << std::endl;
    ostrel::log << ostrel::DEBUG << "i, j: " << choice.level << " " << choice.chunk << std::endl;
    // The seconds the view spans: the window the paths are cut to must hold them.
    const double span = viewWidth_ > 0.0 ? viewWidth_ / (zoom * xAxis->scale) : 0.0;
    const bool sameWindow = keepWindow(centre, span);
    if (choice.level == currentLevel && choice.chunk == currentChunk && sameWindow) {
        return;
    }
    // The paths still shown are reused; the others are dropped.
    std::map<std::pair<int, int>, ShownChunk> kept;
    const struct {
        QGraphicsPathItem* item;
        int chunk;
        const char* label;
    } items[] = {{leftItem, choice.left, "Left Path:"},
                 {centralItem, choice.central, "Central Path:"},
                 {rightItem, choice.right, "Right Path:"}};
    for (const auto& entry : items) {
        const int elements = show(entry.item, choice.level, entry.chunk, kept);
        if (entry.chunk >= 0) {
            ostrel::log << ostrel::DEBUG << entry.label << elements << std::endl;
        }
    }
    shown_ = std::move(kept);
    currentLevel = choice.level;
    currentChunk = choice.chunk;
}

int ZoomableWave::show(QGraphicsPathItem* item, int level, int k, std::map<std::pair<int, int>, ShownChunk>& kept) {
    if (k < 0) {
        if (item != nullptr) {
            item->setPath(emptyPath);
        }
        return 0;
    }
    const std::pair<int, int> key{level, k};
    auto found = kept.find(key);
    if (found == kept.end()) {
        auto previous = shown_.find(key);
        if (previous != shown_.end()) {
            found = kept.emplace(key, previous->second).first;
        } else {
            const Level& chosen = levels[static_cast<std::size_t>(level)];
            const auto chunkIndex = static_cast<std::size_t>(k);
            QPolygonF polygon;
            ShownChunk chunk;
            const auto append = [&](double x, double y) { polygon.append(QPointF(x, y)); };
            if (std::isinf(windowFrom_) && std::isinf(windowTo_)) {
                const Chunk& range = chosen.chunks[chunkIndex];
                polygon.reserve(static_cast<qsizetype>(range.last - range.first + 1));
                chunk.originX = forEachChunkPoint(*wave, chosen, chunkIndex, *xAxis, *yAxis, append);
            } else {
                chunk.originX =
                    forEachPointIn(*wave, chosen, chunkIndex, *xAxis, *yAxis, windowFrom_, windowTo_, append)
                        .value_or(0.0);
            }
            chunk.path.addPolygon(polygon);
            found = kept.emplace(key, std::move(chunk)).first;
        }
    }
    if (item != nullptr) {
        item->setPath(found->second.path);
        item->setPos(found->second.originX, 0.0);
    }
    return found->second.path.elementCount();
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
    centralPen = wavePen(color, 2.0);
    leftPen = wavePen(color, 1.0);
    rightPen = wavePen(color, 1.0);
    if (centralItem != nullptr) {
        centralItem->setPen(centralPen);
    }
    if (leftItem != nullptr) {
        leftItem->setPen(leftPen);
    }
    if (rightItem != nullptr) {
        rightItem->setPen(rightPen);
    }
}

} // namespace wave_viewer
