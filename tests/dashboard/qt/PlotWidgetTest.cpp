#include "dashboard/qt/PlotWidget.h"

#include <gtest/gtest.h>

#include <QGraphicsLineItem>
#include <QGraphicsRectItem>
#include <QGraphicsTextItem>
#include <QTest>

#include <cmath>
#include <functional>
#include <memory>
#include <random>
#include <vector>

#include "dashboard/qt/PlotTestSupport.h"

namespace {

constexpr double kmPx = 10.0;
const QColor kGrid("#DDDDDD");
const QColor kBackground("#FFFFFF");
const QColor kCurve("#FF2020");

class PlotWidgetTest : public testing::Test {
protected:
    void SetUp() override { make(true); }

    void make(bool labels, QSize size = QSize(400, 300)) {
        window = std::make_unique<QWidget>();
        window->setGeometry(40, 40, size.width() + 20, size.height() + 20);
        plot = new PlotWidget(window.get(), kmPx, labels, kGrid.name(), kBackground.name(), "#444444", "#DDDDDD",
                              kCurve.name());
        plot->setFrameShape(QFrame::NoFrame);
        plot->setGeometry(10, 10, size.width(), size.height());
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        ASSERT_EQ(plot->size(), size);
    }

    // The y of every horizontal grid line, top to bottom as built.
    std::vector<double> horizontalLines() const {
        std::vector<double> ys;
        for (QGraphicsItem* item : plot->gridItemList()) {
            const QLineF line = static_cast<QGraphicsLineItem*>(item)->line();
            if (line.y1() == line.y2()) {
                ys.push_back(line.y1());
            }
        }
        return ys;
    }
    std::vector<QString> labelTexts() const {
        std::vector<QString> texts;
        for (QGraphicsItem* item : plot->labelItemList()) {
            if (auto* text = dynamic_cast<QGraphicsTextItem*>(item)) {
                texts.push_back(text->toPlainText());
            }
        }
        return texts;
    }
    std::vector<QPointF> curvePoints() const {
        const QPainterPath path = plot->curveItem()->path();
        std::vector<QPointF> points;
        for (int i = 0; i < path.elementCount(); ++i) {
            points.emplace_back(path.elementAt(i).x, path.elementAt(i).y);
        }
        return points;
    }
    void setHistory(const std::vector<double>& times, const std::vector<double>& values) {
        plot->buffer.times.assign(times.begin(), times.end());
        plot->buffer.values.assign(values.begin(), values.end());
    }
    void redraw() {
        plot->updateGrid();
        plot->updateSignal();
    }

    std::unique_ptr<QWidget> window;
    PlotWidget* plot = nullptr;
};

TEST_F(PlotWidgetTest, GridHasElevenVerticalsAndRoundedHorizontalsWithOneDecimalLabels) {
    redraw();
    ASSERT_EQ(plot->gridItemList().size(), 11 + 6);
    for (int i = 0; i <= 10; ++i) {
        const QLineF line = static_cast<QGraphicsLineItem*>(plot->gridItemList()[i])->line();
        EXPECT_EQ(line, QLineF(i * 40.0, 0, i * 40.0, 300));
        EXPECT_EQ(plot->gridItemList()[i]->zValue(), -1.0);
    }
    const std::vector<double> ys = horizontalLines();
    ASSERT_EQ(ys.size(), 6u);
    for (std::size_t i = 0; i < ys.size(); ++i) {
        EXPECT_NEAR(ys[i], 300.0 - 60.0 * static_cast<double>(i), 1e-9);
    }
    EXPECT_EQ(labelTexts(), (std::vector<QString>{"0.0", "0.2", "0.4", "0.6", "0.8", "1.0"}));
    EXPECT_EQ(plot->sceneRect(), QRectF(0, 0, 400, 300));

    // The bottom label is kept inside the area; each label sits over its box, both above the curve.
    const int th = plot->fontMetrics().height();
    const auto* bottomBox = static_cast<QGraphicsRectItem*>(plot->labelItemList()[0]);
    EXPECT_EQ(bottomBox->rect().bottom(), 300.0);
    EXPECT_EQ(bottomBox->rect().height(), th + 10);
    EXPECT_EQ(bottomBox->rect().left(), 5 - 10);
    EXPECT_EQ(plot->labelItemList()[1]->pos(), QPointF(5, bottomBox->rect().top()));
}

TEST_F(PlotWidgetTest, GridLinesStartAtTheFirstMultipleInTheRangeAndNegativeRangesHaveNone) {
    plot->min = -3;
    plot->max = 17;
    redraw();
    const std::vector<double> ys = horizontalLines();
    ASSERT_EQ(ys.size(), 4u);
    // -5 lies below the bottom edge: neither a line nor a label there.
    EXPECT_NEAR(ys[0], 300 - 3.0 / 20 * 300, 1e-9);
    EXPECT_EQ(labelTexts(), (std::vector<QString>{"0.0", "5.0", "10.0", "15.0"}));

    plot->min = 1;
    plot->max = 0;
    redraw();
    EXPECT_EQ(plot->gridItemList().size(), 11);
    EXPECT_TRUE(plot->labelItemList().isEmpty());

    // A range too fine for the numbers' last place still ends with a few lines.
    plot->min = 1.0;
    plot->max = 1.0000000000000002;
    redraw();
    EXPECT_GE(plot->gridItemList().size(), 12);
}

// Every label names a value within the plot's range and stands apart from the others: a line below the range would
// have its label pushed up to the bottom edge, half over the label of the lowest line in sight.
TEST_F(PlotWidgetTest, LabelsNameValuesInTheRangeAndNoneLiesOverAnother) {
    struct Case {
        double min, max;
        int height;
    };
    for (const Case& c : std::vector<Case>{
             {-5, 5, 300}, {-3, 17, 300}, {-9.9, -2.5, 300}, {0.3, 1.3, 300}, {-5, 5, 160}, {-1, 1, 220}}) {
        SCOPED_TRACE(testing::Message() << c.min << " .. " << c.max << ", " << c.height << " px high");
        make(true, QSize(400, c.height));
        plot->min = c.min;
        plot->max = c.max;
        redraw();
        std::vector<QRectF> boxes;
        for (QGraphicsItem* item : plot->labelItemList()) {
            if (auto* text = dynamic_cast<QGraphicsTextItem*>(item)) {
                bool number = false;
                const double value = text->toPlainText().toDouble(&number);
                ASSERT_TRUE(number) << text->toPlainText().toStdString();
                EXPECT_GE(value, c.min - 0.05) << "a label below the range";
                EXPECT_LE(value, c.max + 0.05) << "a label above the range";
            } else {
                boxes.push_back(item->sceneBoundingRect());
            }
        }
        ASSERT_GE(boxes.size(), 2u);
        for (std::size_t i = 0; i < boxes.size(); ++i) {
            for (std::size_t j = i + 1; j < boxes.size(); ++j) {
                EXPECT_FALSE(boxes[i].intersects(boxes[j])) << "label boxes " << i << " and " << j << " overlap";
            }
        }
        // On the screen: left of the texts, the labels' column shows each box apart, none cut off by the bottom edge
        // under another.
        const QImage image = dashboard_test::grabPlot(*plot);
        std::size_t shownBoxes = 0;
        bool inBox = false;
        for (int y = 0; y < c.height; ++y) {
            const bool box = image.pixelColor(2, y) == QColor("#444444");
            shownBoxes += box && !inBox ? 1 : 0;
            inBox = box;
        }
        EXPECT_EQ(shownBoxes, boxes.size());
    }
}

TEST_F(PlotWidgetTest, LabelsOnlyWhenAskedFor) {
    make(false);
    redraw();
    EXPECT_EQ(plot->gridItemList().size(), 17);
    EXPECT_TRUE(plot->labelItemList().isEmpty());
}

TEST_F(PlotWidgetTest, CurveShowsTheTimeWindowWithTheNewestSampleAtTheRightEdge) {
    std::vector<double> times, values;
    for (int i = 0; i <= 10; ++i) {
        times.push_back(i);
        values.push_back(i / 10.0);
    }
    setHistory(times, values);
    plot->timeSpan = 2.0;
    redraw();
    EXPECT_EQ(curvePoints(), (std::vector<QPointF>{{0, 300 - 0.8 * 300}, {200, 300 - 0.9 * 300}, {400, 0}}));

    plot->timeSpan = 0.0;
    plot->updateSignal();
    const std::vector<QPointF> whole = curvePoints();
    ASSERT_EQ(whole.size(), 11u);
    EXPECT_EQ(whole.front(), QPointF(0, 300));
    EXPECT_EQ(whole.back(), QPointF(400, 0));

    // An emptied or inconsistent buffer keeps the last curve.
    plot->buffer.values.clear();
    plot->buffer.times.clear();
    plot->updateSignal();
    EXPECT_EQ(curvePoints(), whole);
    setHistory({0, 1, 2}, {0, 1});
    plot->updateSignal();
    EXPECT_EQ(curvePoints(), whole);
}

TEST_F(PlotWidgetTest, AnEmptyRangeWidensOnceThereIsDataAndStaysWidened) {
    plot->min = 5;
    plot->max = 5;
    plot->updateGrid();
    // Before any curve: one line at 5, placed in the range the curve will use.
    ASSERT_EQ(horizontalLines().size(), 1u);
    EXPECT_DOUBLE_EQ(horizontalLines()[0], 150.0);

    setHistory({0, 1}, {5, 6});
    plot->updateSignal();
    EXPECT_EQ(plot->min, 4.0);
    EXPECT_EQ(plot->max, 6.0);
    EXPECT_EQ(curvePoints(), (std::vector<QPointF>{{0, 150}, {400, 0}}));
    plot->updateGrid();
    EXPECT_EQ(labelTexts().front(), "4.0");
    EXPECT_EQ(labelTexts().back(), "6.0");
}

TEST_F(PlotWidgetTest, DrawsTheCurveGridAndBackgroundInTheirColours) {
    make(false);
    // A flat line at 0.5 over the whole width.
    setHistory({0, 1}, {0.5, 0.5});
    plot->timeSpan = 0.0;
    redraw();
    const QImage image = dashboard_test::grabPlot(*plot);
    ASSERT_FALSE(image.isNull());
    EXPECT_EQ(image.pixelColor(200, 150), kCurve);
    EXPECT_EQ(image.pixelColor(20, 100), kBackground);
    // The grid line at x = 40 falls on a pixel column beside it, in the grid colour.
    EXPECT_TRUE(image.pixelColor(39, 100) == kGrid || image.pixelColor(40, 100) == kGrid);
    // A horizontal grid line at 0.2 (y = 240), under nothing else.
    EXPECT_TRUE(image.pixelColor(20, 239) == kGrid || image.pixelColor(20, 240) == kGrid);
}

// The curve is two pixels wide in solid pixels of its colour, across a flat line and along a step; the grid's line at
// the right edge is in sight and the one at the left edge is not.
TEST_F(PlotWidgetTest, TheCurveIsTwoSolidPixelsWideAndTheRightEdgeLineIsInSight) {
    make(false);
    plot->timeSpan = 0.0;
    struct Case {
        const char* name;
        std::vector<double> times, values;
        // Pixels of the curve, and pixels just beside it in the background.
        std::vector<QPoint> curve, beside;
    };
    const std::vector<Case> cases{
        // A line at 0.5: y = 150, rows 149 and 150.
        {"flat", {0, 1}, {0.5, 0.5}, {{220, 149}, {220, 150}}, {{220, 148}, {220, 151}}},
        // A step from 0.2 to 0.8 halfway: x = 200, columns 199 and 200 between y = 240 and 60.
        {"step", {0, 1, 1, 2}, {0.2, 0.2, 0.8, 0.8}, {{199, 150}, {200, 150}}, {{198, 150}, {201, 150}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        setHistory(c.times, c.values);
        redraw();
        const QImage image = dashboard_test::grabPlot(*plot);
        ASSERT_EQ(image.size(), QSize(400, 300));
        for (const QPoint& p : c.curve) {
            EXPECT_EQ(image.pixelColor(p), kCurve) << p.x() << ", " << p.y();
        }
        for (const QPoint& p : c.beside) {
            EXPECT_EQ(image.pixelColor(p), kBackground) << p.x() << ", " << p.y();
        }
        EXPECT_EQ(image.pixelColor(399, 20), kGrid);
        EXPECT_EQ(image.pixelColor(0, 20), kBackground);
    }
}

// The pixels where two pictures differ, each of which must lie on the edge of the curve in both: next to a curve
// pixel and next to a pixel that is not one.
struct Difference {
    int pixels = 0;
    int offEdge = 0;
};

Difference compare(const QImage& a, const QImage& b) {
    const auto isCurve = [](const QImage& image, int x, int y) { return image.pixelColor(x, y) == kCurve; };
    const auto onEdge = [&](const QImage& image, int x, int y) {
        bool curve = false, other = false;
        for (int dy = -1; dy <= 1; ++dy) {
            for (int dx = -1; dx <= 1; ++dx) {
                const int nx = x + dx, ny = y + dy;
                if (nx >= 0 && ny >= 0 && nx < image.width() && ny < image.height()) {
                    (isCurve(image, nx, ny) ? curve : other) = true;
                }
            }
        }
        return curve && other;
    };
    Difference difference;
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x) {
            if (a.pixel(x, y) != b.pixel(x, y)) {
                ++difference.pixels;
                difference.offEdge += onEdge(a, x, y) && onEdge(b, x, y) ? 0 : 1;
            }
        }
    }
    return difference;
}

// A history far longer than the plot is wide, refreshed as a monitor does, must look as if every sample were
// drawn, while the curve holds only a few points per pixel column. Steps, spikes and noise come out pixel for
// pixel; a smooth curve may lose a stray pixel at the edge of its stroke where the dropped samples bulged by less
// than a pixel, never more than one pixel in ten thousand.
TEST_F(PlotWidgetTest, ReducedCurveLooksTheSameAsTheFullOne) {
    make(false);
    struct Case {
        const char* name;
        std::function<double(int, std::mt19937&)> value;
        bool smooth;
    };
    const std::vector<Case> cases{
        {"square wave", [](int i, std::mt19937&) { return (i / 7000) % 2 == 0 ? 0.2 : 0.8; }, false},
        {"sparse spikes", [](int i, std::mt19937&) { return i % 9973 == 0 ? 0.95 : 0.3; }, false},
        {"uniform noise", [](int, std::mt19937& rng) { return std::uniform_real_distribution<double>(0, 1)(rng); },
         false},
        {"sine with noise",
         [](int i, std::mt19937& rng) {
             return 0.5 + 0.4 * std::sin(i * 2e-4) + std::normal_distribution<double>(0.0, 0.03)(rng);
         },
         false},
        {"fast sine", [](int i, std::mt19937&) { return 0.5 + 0.45 * std::sin(i * 0.02); }, true},
        {"chirp beyond the range", [](int i, std::mt19937&) { return 0.5 + 0.7 * std::sin(i * 1e-9 * i); }, true},
    };
    constexpr int kSamples = 200000;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::mt19937 rng(7);
        plot->buffer.times.clear();
        plot->buffer.values.clear();
        for (int i = 0; i < kSamples; ++i) {
            plot->buffer.times.push_back(i * 1e-5);
            plot->buffer.values.push_back(c.value(i, rng));
        }
        plot->timeSpan = 1.5;

        plot->setDecimation(false);
        redraw();
        ASSERT_GT(plot->curveItem()->path().elementCount(), 149000);
        const QImage full = dashboard_test::grabPlot(*plot);

        plot->setDecimation(true);
        redraw();
        EXPECT_LE(plot->curveItem()->path().elementCount(),
                  static_cast<int>(plot::kPointsPerColumn) * (plot->width() + 1));
        const QImage reduced = dashboard_test::grabPlot(*plot);

        ASSERT_FALSE(full.isNull());
        ASSERT_EQ(full.size(), reduced.size());
        const Difference difference = compare(full, reduced);
        if (c.smooth) {
            EXPECT_LE(difference.pixels, full.width() * full.height() / 10000);
            EXPECT_EQ(difference.offEdge, 0);
        } else {
            EXPECT_EQ(difference.pixels, 0);
        }
    }
}

} // namespace
