#include "LogFixture.h"

#include <gtest/gtest.h>

#include <QGraphicsPathItem>
#include <QGraphicsScene>
#include <QImage>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "support/LogCapture.h"
#include "waveviewer/qt/QtWaveViewerFactory.h"
#include "waveviewer/qt/ZoomableWave.h"
#include "widgets/qt/assets/QtAssetManager.h"

using waveviewer_test::makeLog;
using waveviewer_test::signalCount;
using waveviewer_test::signalOf;

namespace {

struct Viewer {
    explicit Viewer(std::unique_ptr<Log> recorded) : log(std::move(recorded)) {
        factory.assetManager = &assets;
        factory.log = log.get();
        factory.setUpAxes();
    }
    QtAssetManager assets;
    std::unique_ptr<Log> log;
    QtWaveViewerFactory factory;
};

// The chunk an item shows, found by its first point and element count.
struct Shown {
    int elements;
    double x;
};
Shown shownBy(const QGraphicsPathItem* item) {
    const QPainterPath path = item->path();
    return {path.elementCount(), path.elementCount() > 0 ? item->pos().x() + path.elementAt(0).x : 0.0};
}

} // namespace

TEST(ZoomableWave, ShowsTheChunksAroundTheCentreOfTheLevelForTheZoom) {
    // One signal of 40000 samples 1 ms apart: chunks of 10 s, 4 levels.
    Viewer viewer(makeLog(1, 40000, 1e-3, 500.0));
    const auto wave = viewer.factory.createWave(signalOf(*viewer.log, 0));
    ASSERT_NE(wave, nullptr);
    EXPECT_EQ(wave->name, "signal0");
    EXPECT_EQ(wave->unit, "V");
    EXPECT_EQ(wave->xAxis, viewer.factory.xAxis);
    EXPECT_EQ(wave->wave->times.front(), 0.0) << "a log starts at 0 on the time axis";
    ASSERT_EQ(wave->levels.size(), 2u);
    const wave_viewer::Level& level0 = wave->levels[0];
    ASSERT_EQ(level0.chunks.size(), 4u);

    // The first view: zoom 1 at the start, so no left chunk.
    EXPECT_EQ(wave->currentLevel, 0);
    EXPECT_EQ(wave->currentChunk, 0);
    EXPECT_EQ(wave->leftItem->path().elementCount(), 0);
    const auto pixel = [&](std::size_t position) { return wave->xAxis->toPixel(wave->wave->times[position]); };
    const auto elements = [&](const wave_viewer::Chunk& c) { return static_cast<int>(c.last - c.first + 1); };
    EXPECT_EQ(shownBy(wave->centralItem).elements, elements(level0.chunks[0]));
    EXPECT_DOUBLE_EQ(shownBy(wave->centralItem).x, pixel(level0.chunks[0].first));
    EXPECT_EQ(shownBy(wave->rightItem).elements, elements(level0.chunks[1]));

    // A centre in the third chunk.
    wave->refresh(1.0, 25.0);
    EXPECT_EQ(wave->currentChunk, 2);
    EXPECT_DOUBLE_EQ(shownBy(wave->leftItem).x, pixel(level0.chunks[1].first));
    EXPECT_DOUBLE_EQ(shownBy(wave->centralItem).x, pixel(level0.chunks[2].first));
    EXPECT_DOUBLE_EQ(shownBy(wave->rightItem).x, pixel(level0.chunks[3].first));
    EXPECT_EQ(shownBy(wave->rightItem).elements, elements(level0.chunks[3]));
    // Each path is laid out from its own first point.
    EXPECT_EQ(wave->centralItem->path().elementAt(0).x, 0.0);
    EXPECT_DOUBLE_EQ(wave->centralItem->path().elementAt(0).y,
                     wave->yAxis->toPixel(wave->wave->values[level0.chunks[2].first]));

    // The same zoom and centre change nothing and log no path size (logged below the studio's threshold: every
    // wheel step refreshes).
    {
        ostrel_test::LogCapture capture(ostrel::DEBUG);
        wave->refresh(1.0, 25.0);
        EXPECT_FALSE(capture.contains("Path:"));
    }
    // Zoomed out to the coarsest level: its chunks 0 and 1, whatever the centre.
    {
        ostrel_test::LogCapture capture(ostrel::DEBUG);
        wave->refresh(0.2, 39.0);
        EXPECT_TRUE(capture.contains("Left Path:"));
        EXPECT_TRUE(capture.contains("Central Path:"));
        EXPECT_FALSE(capture.contains("Right Path:"));
    }
    EXPECT_EQ(wave->currentLevel, 1);
    EXPECT_EQ(wave->currentChunk, 1);
    const wave_viewer::Level& level1 = wave->levels[1];
    ASSERT_EQ(level1.chunks.size(), 2u);
    EXPECT_EQ(shownBy(wave->leftItem).elements, elements(level1.chunks[0]));
    EXPECT_EQ(shownBy(wave->centralItem).elements, elements(level1.chunks[1]));
    EXPECT_EQ(wave->rightItem->path().elementCount(), 0);
}

TEST(ZoomableWave, TakesItsThemeColourWithOneCosmeticPenInEveryItem) {
    Viewer viewer(makeLog(2, 100, 1e-3));
    viewer.assets.loadColor("wave_studio_red", "#ff0000");
    const auto wave = viewer.factory.createWave(signalOf(*viewer.log, 1));
    ASSERT_NE(wave, nullptr);
    wave->setColor("wave_studio_red");
    EXPECT_EQ(wave->colorName, "wave_studio_red");
    ASSERT_GT(wave->centralItem->path().elementCount(), 10);

    // Each item drawn alone on white with the central item's curve, around the curve's middle, at two
    // magnifications. Ink per pixel column is the line's width across the column (a red line on white keeps red at
    // 255 and lowers green and blue together, by how much of the pixel it covers).
    struct Ink {
        double perColumn = 0.0;
        bool onlyRed = true;
        double deepest = 0.0; // the most of a pixel the line covers
    };
    const auto draw = [&](QGraphicsPathItem* item, double magnification) {
        QGraphicsScene scene;
        auto* alone = new QGraphicsPathItem(wave->centralItem->path());
        alone->setPos(wave->centralItem->pos());
        alone->setPen(item->pen());
        scene.addItem(alone);
        const QPainterPath& path = alone->path();
        const QPointF middle = alone->mapToScene(path.elementAt(path.elementCount() / 2));
        const double side = 200.0 / magnification;
        QImage image(200, 200, QImage::Format_RGB32);
        image.fill(Qt::white);
        {
            QPainter painter(&image);
            painter.setRenderHint(QPainter::Antialiasing);
            scene.render(&painter, QRectF(0, 0, 200, 200),
                         QRectF(middle - QPointF(side, side) / 2, QSizeF(side, side)));
        }
        Ink ink;
        double total = 0.0;
        for (int x = 50; x < 150; ++x) {
            for (int y = 0; y < image.height(); ++y) {
                const QRgb pixel = image.pixel(x, y);
                if (pixel == qRgb(255, 255, 255)) {
                    continue;
                }
                ink.onlyRed = ink.onlyRed && qRed(pixel) == 255 && std::abs(qGreen(pixel) - qBlue(pixel)) <= 1;
                ink.deepest = std::max(ink.deepest, (255.0 - qGreen(pixel)) / 255.0);
                total += (255.0 - qGreen(pixel)) / 255.0;
            }
        }
        ink.perColumn = total / 100.0;
        return ink;
    };

    const Ink central = draw(wave->centralItem, 1.0);
    EXPECT_TRUE(central.onlyRed);
    // The theme's red itself where the line covers most of a pixel, a line one pixel wide.
    EXPECT_GT(central.deepest, 0.75);
    EXPECT_GT(central.perColumn, 0.7);
    EXPECT_LT(central.perColumn, 1.6);
    for (QGraphicsPathItem* item : {wave->centralItem, wave->leftItem, wave->rightItem}) {
        for (const double magnification : {1.0, 8.0}) {
            SCOPED_TRACE(testing::Message()
                         << (item == wave->centralItem ? "central" : "side") << " item at x" << magnification);
            const Ink ink = draw(item, magnification);
            EXPECT_TRUE(ink.onlyRed);
            // The same width across a column at any magnification, in every item: a wave is drawn alike in each of
            // its chunks.
            EXPECT_NEAR(ink.perColumn, central.perColumn, 0.15 * central.perColumn);
        }
    }
}

TEST(ZoomableWave, ItemsStayWithTheSceneThatHoldsThem) {
    Viewer viewer(makeLog(1, 1000, 1e-3));
    QGraphicsScene scene;
    auto wave = viewer.factory.createWave(signalOf(*viewer.log, 0));
    ASSERT_NE(wave, nullptr);
    scene.addItem(wave->leftItem);
    scene.addItem(wave->centralItem);
    scene.addItem(wave->rightItem);
    wave.reset();
    EXPECT_EQ(scene.items().size(), 3) << "the scene keeps the items of a wave that is gone";

    // A scene that goes first takes the items with it; the wave then never touches them.
    auto second = viewer.factory.createWave(signalOf(*viewer.log, 0));
    {
        QGraphicsScene shortLived;
        shortLived.addItem(second->centralItem);
    }
    EXPECT_EQ(second->centralItem, nullptr);
    second->setColor("anything");
    second->refresh(1.0, 0.9);
    second.reset();
}

TEST(QtWaveViewerFactory, RefusedSignalsGiveNoWaveAndTheirReasonToTheOwner) {
    // 15 signals on one time column that goes back once: every signal is refused, with why; the factory's owner tells
    // the user, once for all of them.
    auto log = makeLog(15, 50, 1e-3);
    std::vector<double> times(signalOf(*log, 0).times.begin(), signalOf(*log, 0).times.end());
    times[20] = times[10];
    const LogColumn broken(times);
    for (std::size_t s = 0; s < signalCount(*log); ++s) {
        signalOf(*log, s).times = broken;
    }
    Viewer viewer(std::move(log));
    for (std::size_t s = 0; s < signalCount(*viewer.log); ++s) {
        std::string refusal;
        EXPECT_EQ(viewer.factory.createWave(signalOf(*viewer.log, s), &refusal), nullptr);
        EXPECT_NE(refusal.find("do not increase"), std::string::npos) << refusal;
    }

    // A log too short for a period draws nothing and refuses nothing.
    Viewer single(makeLog(1, 1, 1e-3));
    std::string refusal;
    const auto wave = single.factory.createWave(signalOf(*single.log, 0), &refusal);
    ASSERT_NE(wave, nullptr);
    EXPECT_EQ(wave->centralItem->path().elementCount(), 0);
    EXPECT_TRUE(refusal.empty()) << refusal;
}

TEST(QtWaveViewerFactory, AxesFollowTheLog) {
    Viewer viewer(makeLog(4, 11, 1e-3, 3.0));
    EXPECT_NEAR(viewer.factory.chunkSpan, 2.5, 1e-9);
    ASSERT_NE(viewer.factory.canvas, nullptr);
    EXPECT_EQ(viewer.factory.xAxis->canvas, viewer.factory.canvas);
    EXPECT_NEAR(viewer.factory.xAxis->scale, 4189.0909090909090, 1e-3);
    EXPECT_NEAR(viewer.factory.xAxis->dataMax, 0.01, 1e-12);
    const auto wave = viewer.factory.createWave(signalOf(*viewer.log, 2));
    ASSERT_NE(wave, nullptr);
    EXPECT_EQ(wave->yAxis->canvas, viewer.factory.canvas);
    EXPECT_EQ(wave->yAxis->dataMin, 2.0);
    EXPECT_EQ(wave->wave->values.data(), signalOf(*viewer.log, 2).values.data());
}
