// Include before any Qt header (see LogFixture.h).
#include "LogFixture.h"

#include "DrawnColumns.h"
#include "ExactColumns.h"
#include "MouseInput.h"
#include "ShownLogTab.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QEvent>
#include <QImage>
#include <QTest>
#include <QWidget>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "tabs/qt/log/QtLogTab.h"

namespace {

using wave_viewer::WaveLane;

constexpr std::size_t kUniformSamples = 500000;
constexpr double kUniformPeriod = 1e-5; // 5 s of recording
constexpr std::size_t kUniformSignals = 8;

// A noisy sine, the same all along: a band in every column of the whole view.
double noisySine(std::size_t i) {
    const double t = static_cast<double>(i) * kUniformPeriod;
    std::uint64_t h = (i + 1) * 0x9E3779B97F4A7C15ull;
    h ^= h >> 31;
    h *= 0xBF58476D1CE4E5B9ull;
    h ^= h >> 29;
    const double noise = static_cast<double>(h & 0xffff) / 65535.0 - 0.5;
    return std::sin(2.0 * M_PI * 3.0 * t) + 0.1 * noise;
}

// A log as the studio records one of 8 signals: signal 0 the noisy sine, signal 1 one slow period of a clean sine
// (a thin line in every column), the others the noisy sine again. Their pyramids are chunked as for 8 signals: the
// coarsest level of 5 s has two chunks, its edge about 3 s in.
std::shared_ptr<Log> uniformLog() {
    std::vector<double> times(kUniformSamples);
    std::vector<double> noisy(kUniformSamples);
    std::vector<double> clean(kUniformSamples);
    for (std::size_t i = 0; i < kUniformSamples; ++i) {
        times[i] = static_cast<double>(i) * kUniformPeriod;
        noisy[i] = noisySine(i);
        clean[i] = std::sin(2.0 * M_PI * times[i] / 5.0);
    }
    const LogColumn timeColumn(std::move(times));
    const LogColumn noisyColumn(std::move(noisy));
    auto log = std::make_shared<Log>();
    for (std::size_t s = 0; s < kUniformSignals; ++s) {
        log->signals.push_back(
            {"signal" + std::to_string(s), "V", timeColumn, s == 1 ? LogColumn(std::move(clean)) : noisyColumn});
    }
    log->updateTiming();
    return log;
}

// The log tab on that log, in a window of its own, fitted to the whole recording.
struct UniformLogTab : waveviewer_test::ShownLogTab {
    UniformLogTab() : UniformLogTab(uniformLog()) {}
    WaveLane& lane(std::size_t i) { return *tab->viewer->waveLanes.at(i); }
    // Notches of the mouse wheel (+ away from the user) over a lane's view at a share of its width.
    void turnWheel(double share, int notches) {
        QWidget* viewport = lane(0).view->viewport();
        mouse_input::turnWheel(viewport, QPointF(share * viewport->width(), 0.5 * viewport->height()), notches);
    }

    std::shared_ptr<Log> log;

private:
    explicit UniformLogTab(std::shared_ptr<Log> shown) : ShownLogTab(shown, QSize(1200, 900)), log(std::move(shown)) {}
};

// Every column of the lane's view draws what the line through all its samples covers there, to a millionth of the
// signal's range; the first few that do not are named.
testing::AssertionResult drawsEveryColumnsRange(WaveLane& lane, const LogSignal& signal) {
    if (const std::optional<std::string> otherwise = waveviewer_test::columnsOtherwise(lane, signal)) {
        return testing::AssertionFailure() << *otherwise;
    }
    return testing::AssertionSuccess();
}

// Waits until the lane's view has painted again, so that a picture of it shows what it draws now.
bool repaintLane(WaveLane& lane) {
    struct PaintCount : QObject {
        int paints = 0;
        bool eventFilter(QObject* watched, QEvent* event) override {
            paints += event->type() == QEvent::Paint ? 1 : 0;
            return QObject::eventFilter(watched, event);
        }
    } count;
    QWidget* viewport = lane.view->viewport();
    viewport->installEventFilter(&count);
    viewport->update();
    const bool painted = QTest::qWaitFor([&] { return count.paints > 0; }, 30000);
    viewport->removeEventFilter(&count);
    return painted;
}

// The ink of the lane's wave in each column of a picture of its view: how many pixels' worth of the wave's colour
// the column holds over the background (grid lines are grey and add none).
std::vector<double> inkPerColumn(WaveLane& lane) {
    const QImage picture = lane.view->viewport()->grab().toImage();
    const QColor waveColour = lane.waves.front()->centralItem->pen().color();
    // Grey adds nothing to blue minus red; the wave's colour does.
    const auto tint = [](QRgb pixel) { return static_cast<double>(qBlue(pixel) - qRed(pixel)); };
    std::vector<double> ink(static_cast<std::size_t>(picture.width()), 0.0);
    for (int x = 0; x < picture.width(); ++x) {
        std::vector<double> tints;
        for (int y = 0; y < picture.height(); ++y) {
            tints.push_back(tint(picture.pixel(x, y)));
        }
        std::nth_element(tints.begin(), tints.begin() + static_cast<std::ptrdiff_t>(tints.size() / 2), tints.end());
        const double background = tints[tints.size() / 2];
        const double full = tint(waveColour.rgb()) - background;
        for (int y = 0; y < picture.height(); ++y) {
            ink[static_cast<std::size_t>(x)] += std::clamp((tint(picture.pixel(x, y)) - background) / full, 0.0, 1.0);
        }
    }
    return ink;
}

double middleOf(std::vector<double> numbers) {
    std::nth_element(numbers.begin(), numbers.begin() + static_cast<std::ptrdiff_t>(numbers.size() / 2), numbers.end());
    return numbers[numbers.size() / 2];
}

constexpr std::size_t kSpikedSamples = 60001; // a minute, a sample a millisecond
constexpr std::size_t kFlatInfinity = 23457;  // where the flat signal is plus infinity
constexpr double kSpikedPeriod = 1e-3;

// A log of two signals as a recorder writes an overflow: signal 0 flat at 2 with one sample of plus infinity, signal
// 1 a sine of 7 s with minus and plus infinity by turns every 10 s.
std::shared_ptr<Log> spikedLog() {
    const double inf = std::numeric_limits<double>::infinity();
    std::vector<double> times(kSpikedSamples);
    std::vector<double> flat(kSpikedSamples, 2.0);
    std::vector<double> sine(kSpikedSamples);
    for (std::size_t i = 0; i < kSpikedSamples; ++i) {
        times[i] = static_cast<double>(i) * kSpikedPeriod;
        sine[i] = std::sin(2.0 * M_PI * times[i] / 7.0);
    }
    flat[kFlatInfinity] = inf;
    for (std::size_t k = 0; k < 6; ++k) {
        sine[5000 + 10000 * k] = k % 2 == 0 ? inf : -inf;
    }
    const LogColumn timeColumn(std::move(times));
    auto log = std::make_shared<Log>();
    log->signals.push_back({"flat", "V", timeColumn, LogColumn(std::move(flat))});
    log->signals.push_back({"sine", "V", timeColumn, LogColumn(std::move(sine))});
    log->updateTiming();
    return log;
}

// The range that the line through a signal's finite samples covers in column c of the lane's view: those samples in
// it and the line where it enters and leaves the column.
std::pair<double, double> finiteColumnRange(WaveLane& lane, const LogSignal& signal, int c) {
    const LogColumn& times = signal.times;
    const LogColumn& values = signal.values;
    const double origin = times.front();
    const auto finiteNear = [&](std::size_t i, int step) {
        while (i < values.size() && !std::isfinite(values[i])) {
            i += static_cast<std::size_t>(step);
        }
        return i;
    };
    std::pair<double, double> range{std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity()};
    const auto add = [&range](double value) {
        range.first = std::min(range.first, value);
        range.second = std::max(range.second, value);
    };
    const auto firstAtOrAfter = [&](double time) {
        return static_cast<std::size_t>(
            std::partition_point(times.begin(), times.end(), [&](double t) { return t - origin < time; }) -
            times.begin());
    };
    const double from = lane.getXFromViewPort(c);
    const double to = lane.getXFromViewPort(c + 1.0);
    for (const double edge : {from, to}) {
        const std::size_t at = firstAtOrAfter(edge);
        const std::size_t after = finiteNear(at, 1);
        const std::size_t before = at > 0 ? finiteNear(at - 1, -1) : values.size();
        if (after < values.size() && before < values.size()) {
            const double t0 = times[before] - origin;
            const double t1 = times[after] - origin;
            add(values[before] + (values[after] - values[before]) * ((edge - t0) / (t1 - t0)));
        }
    }
    for (std::size_t i = firstAtOrAfter(from); i < times.size() && times[i] - origin <= to; ++i) {
        if (std::isfinite(values[i])) {
            add(values[i]);
        }
    }
    return range;
}

// Every sample of plus or minus infinity in the lane's view has ink in its pixel column of a picture of the view: from
// the view's top edge (plus) or bottom edge (minus) through the range of the column's finite samples, to its far end.
// Counts the infinities in sight; the first few columns that show otherwise are named.
testing::AssertionResult drawsEveryInfinity(WaveLane& lane, const LogSignal& signal, int& inSight) {
    inSight = 0;
    if (!repaintLane(lane)) {
        return testing::AssertionFailure() << "the lane did not paint";
    }
    const QImage picture = lane.view->viewport()->grab().toImage();
    const QColor colour = lane.waves.front()->centralItem->pen().color();
    const auto inked = [&](int x, int y) {
        const QRgb pixel = picture.pixel(x, y);
        return std::abs(qRed(pixel) - colour.red()) + std::abs(qGreen(pixel) - colour.green()) +
                   std::abs(qBlue(pixel) - colour.blue()) <
               60;
    };
    const int width = picture.width();
    const int height = picture.height();
    const double left = lane.getXFromViewPort(0.0);
    const double right = lane.getXFromViewPort(width);
    const wave_viewer::AxisAdapter& yAxis = *lane.waves.front()->yAxis;
    const QTransform toView = lane.view->viewportTransform();
    const auto rowOf = [&](double value) { return toView.map(QPointF(0.0, yAxis.toPixel(value))).y(); };
    std::ostringstream wrong;
    int wrongCount = 0;
    const double origin = signal.times.front();
    for (std::size_t i = 0; i < signal.values.size(); ++i) {
        const double value = signal.values[i];
        const double time = signal.times[i] - origin;
        if (!std::isinf(value) || time < left || time >= right) {
            continue;
        }
        ++inSight;
        const int c = static_cast<int>(std::floor((time - left) / (right - left) * width));
        const auto [low, high] = finiteColumnRange(lane, signal, c);
        // The rows from the edge to the far end of the finite range, a row short of it for rounding.
        const double farEnd = value > 0.0 ? rowOf(low) : rowOf(high);
        int first = 0;
        int last = height - 1;
        if (value > 0.0) {
            last = static_cast<int>(std::floor(farEnd)) - 1;
        } else {
            first = static_cast<int>(std::ceil(farEnd)) + 1;
        }
        int missing = 0;
        for (int y = std::max(first, 0); y <= std::min(last, height - 1); ++y) {
            missing += inked(c, y) ? 0 : 1;
        }
        const bool rangeInSight = farEnd >= 0.0 && farEnd < height;
        if ((missing > 0 || !rangeInSight) && ++wrongCount <= 5) {
            wrong << "\n  " << value << " at " << time << " s, column " << c << ": finite range [" << low << ", "
                  << high << "] ends at row " << farEnd << " of " << height;
            if (rangeInSight) {
                wrong << "; " << missing << " rows without ink from the edge to there";
            } else {
                wrong << ", out of sight";
            }
        }
    }
    if (wrongCount > 0) {
        return testing::AssertionFailure()
               << wrongCount << " of " << inSight << " infinities drawn otherwise" << wrong.str();
    }
    return testing::AssertionSuccess();
}

} // namespace

TEST(WaveColumns, EveryColumnDrawsItsSamplesRangeAlongAUniformLogAtEveryZoom) {
    UniformLogTab tab;
    ASSERT_TRUE(tab.tab->isReady());
    WaveLane& noisy = tab.lane(0);
    WaveLane& clean = tab.lane(1);
    // The whole recording, which the coarsest level shows in two chunks.
    ASSERT_EQ(noisy.waves.front()->levels[static_cast<std::size_t>(noisy.waves.front()->currentLevel)].chunks.size(),
              2u);
    EXPECT_TRUE(drawsEveryColumnsRange(noisy, tab.log->signals[0])) << "the whole log";
    EXPECT_TRUE(drawsEveryColumnsRange(clean, tab.log->signals[1])) << "the whole log";

    // Zoomed in at the start, the middle and the end of the recording, from a few columns per level window to a
    // few samples per view, and out again.
    struct Zoom {
        double share; // where the wheel turns, as a share of the view's width
        int notches;
    };
    const Zoom zooms[] = {{0.97, 3}, {0.97, 4}, {0.97, 6},  {0.5, -13}, {0.03, 5}, {0.03, 9},
                          {0.5, 14}, {0.5, 12}, {0.5, -40}, {0.6, 2},   {0.85, 2}, {0.2, -4}};
    int turned = 0;
    for (const Zoom& zoom : zooms) {
        tab.turnWheel(zoom.share, zoom.notches);
        turned += zoom.notches;
        const std::string where = "after " + std::to_string(zoom.notches) + " notches at " +
                                  std::to_string(zoom.share) + " of the width, zoom " + std::to_string(noisy.getZoom());
        EXPECT_TRUE(drawsEveryColumnsRange(noisy, tab.log->signals[0])) << where;
        EXPECT_TRUE(drawsEveryColumnsRange(clean, tab.log->signals[1])) << where;
    }
}

TEST(WaveColumns, OneSignalIsDrawnAlikeOnBothSidesOfAChunkEdge) {
    UniformLogTab tab;
    ASSERT_TRUE(tab.tab->isReady());
    WaveLane& clean = tab.lane(1);
    const wave_viewer::ZoomableWave& wave = *clean.waves.front();
    // The edge between the two chunks of the whole view, where the central item's path starts.
    ASSERT_FALSE(wave.centralItem->path().isEmpty());
    ASSERT_FALSE(wave.leftItem->path().isEmpty());
    const QPointF edgeInScene = wave.centralItem->mapToScene(wave.centralItem->path().elementAt(0));
    const int edge = clean.view->mapFromScene(edgeInScene).x();
    const int width = static_cast<int>(clean.getViewWidth());
    ASSERT_GT(edge, width / 4);
    ASSERT_LT(edge, width - width / 8);

    ASSERT_TRUE(repaintLane(clean));
    const std::vector<double> ink = inkPerColumn(clean);
    ASSERT_EQ(ink.size(), static_cast<std::size_t>(width));
    // Away from the edge and the view's ends: one slow period, a line of about one colour's worth in each column.
    const std::vector<double> before(ink.begin() + 10, ink.begin() + edge - 10);
    const std::vector<double> after(ink.begin() + edge + 10, ink.end() - width / 10);
    const double inkBefore = middleOf(before);
    const double inkAfter = middleOf(after);
    ASSERT_GT(inkBefore, 0.5);
    EXPECT_NEAR(inkAfter / inkBefore, 1.0, 0.2) << "before the edge " << inkBefore << ", after " << inkAfter;
}

TEST(WaveColumns, AnInfiniteSampleIsDrawnAsASpikeLeavingTheScaleAtEveryZoom) {
    const std::shared_ptr<Log> log = spikedLog();
    waveviewer_test::ShownLogTab tab(log, QSize(1200, 900));
    ASSERT_TRUE(tab.tab->isReady());
    WaveLane& flat = *tab.tab->viewer->waveLanes.at(0);
    WaveLane& sine = *tab.tab->viewer->waveLanes.at(1);
    // Checks both lanes once they draw as asked (a zoom may be drawn a little later), and how many infinities each
    // shows (any for -1).
    const auto drawsEveryInfinityNow = [&](const std::string& where, int flatInSight, int sineInSight) {
        int flatShown = 0;
        int sineShown = 0;
        // The checks below tell what is drawn otherwise when the wait ends without it.
        static_cast<void>(QTest::qWaitFor(
            [&] {
                return drawsEveryInfinity(flat, log->signals[0], flatShown) &&
                       drawsEveryInfinity(sine, log->signals[1], sineShown);
            },
            30000));
        EXPECT_TRUE(drawsEveryInfinity(flat, log->signals[0], flatShown)) << "flat, " << where;
        EXPECT_TRUE(drawsEveryInfinity(sine, log->signals[1], sineShown)) << "sine, " << where;
        EXPECT_EQ(flatShown, flatInSight) << where;
        if (sineInSight >= 0) {
            EXPECT_EQ(sineShown, sineInSight) << where;
        }
    };
    drawsEveryInfinityNow("the whole log", 1, 6);

    // Notches of the wheel where an infinity is shown, from about ten samples a column to tens of pixels a sample.
    const auto turnWheelAt = [&](WaveLane& lane, double time, int notches) {
        QWidget* viewport = lane.view->viewport();
        const double left = lane.getXFromViewPort(0.0);
        const double right = lane.getXFromViewPort(lane.getViewWidth());
        const double x = (time - left) / (right - left) * viewport->width();
        mouse_input::turnWheel(viewport, QPointF(x, 0.5 * viewport->height()), notches);
    };
    const double flatInfinity = static_cast<double>(kFlatInfinity) * kSpikedPeriod;
    for (const int notches : {6, 8, 10}) {
        turnWheelAt(flat, flatInfinity, notches);
        drawsEveryInfinityNow("after " + std::to_string(notches) + " notches at the flat's infinity", 1, -1);
    }
    turnWheelAt(flat, flatInfinity, -24);
    for (const int notches : {7, 9, 9}) {
        turnWheelAt(sine, 15.0, notches);
        drawsEveryInfinityNow("after " + std::to_string(notches) + " notches at the sine's minus infinity", 0, 1);
    }
}
