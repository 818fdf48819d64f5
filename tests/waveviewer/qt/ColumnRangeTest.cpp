// Include before any Qt header (see LogFixture.h).
#include "LogFixture.h"

#include "DrawnColumns.h"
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

// What the line through every sample covers in each column of the lane's view: the values of the samples in it and
// of the line where it enters and leaves the column. Empty (infinite bounds) where the line does not pass.
std::vector<std::pair<double, double>> sampledColumns(WaveLane& lane, const LogSignal& signal) {
    const LogColumn& times = signal.times;
    const LogColumn& values = signal.values;
    const double origin = times.front();
    const std::size_t n = times.size();
    const auto lineAt = [&](double time, std::size_t after) {
        // `after` is the first sample at or after the time; the line is there only between two samples.
        if (after == 0 || after >= n) {
            return std::numeric_limits<double>::quiet_NaN();
        }
        const double t0 = times[after - 1] - origin;
        const double t1 = times[after] - origin;
        return values[after - 1] + (values[after] - values[after - 1]) * ((time - t0) / (t1 - t0));
    };
    const int width = static_cast<int>(lane.getViewWidth());
    std::vector<std::pair<double, double>> columns(
        static_cast<std::size_t>(width),
        {std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity()});
    const auto firstAtOrAfter = [&](double time) {
        return static_cast<std::size_t>(
            std::partition_point(times.begin(), times.end(), [&](double t) { return t - origin < time; }) -
            times.begin());
    };
    for (int c = 0; c < width; ++c) {
        const double from = lane.getXFromViewPort(c);
        const double to = lane.getXFromViewPort(c + 1.0);
        auto& column = columns[static_cast<std::size_t>(c)];
        const auto add = [&column](double value) {
            if (!std::isnan(value)) {
                column.first = std::min(column.first, value);
                column.second = std::max(column.second, value);
            }
        };
        std::size_t i = firstAtOrAfter(from);
        add(lineAt(from, i));
        for (; i < n && times[i] - origin <= to; ++i) {
            add(values[i]);
        }
        add(lineAt(to, i));
    }
    return columns;
}

// Every column of the lane's view draws what the line through all its samples covers there, to a millionth of the
// signal's range; the first few that do not are named.
testing::AssertionResult drawsEveryColumnsRange(WaveLane& lane, const LogSignal& signal) {
    const std::vector<std::pair<double, double>> drawn = waveviewer_test::drawnColumns(lane);
    const std::vector<std::pair<double, double>> sampled = sampledColumns(lane, signal);
    const auto& axis = *lane.waves.front()->yAxis;
    const double tolerance = 1e-6 * (axis.dataMax - axis.dataMin);
    std::ostringstream wrong;
    int wrongCount = 0;
    int withSamples = 0;
    for (std::size_t c = 0; c < drawn.size(); ++c) {
        const bool sampledHere = sampled[c].first <= sampled[c].second;
        const bool drawnHere = drawn[c].first <= drawn[c].second;
        withSamples += sampledHere ? 1 : 0;
        const bool same =
            sampledHere == drawnHere && (!sampledHere || (std::abs(drawn[c].first - sampled[c].first) <= tolerance &&
                                                          std::abs(drawn[c].second - sampled[c].second) <= tolerance));
        if (!same && ++wrongCount <= 5) {
            wrong << "\n  column " << c << " at " << lane.getXFromViewPort(static_cast<double>(c)) << " s: drawn ["
                  << drawn[c].first << ", " << drawn[c].second << "], samples [" << sampled[c].first << ", "
                  << sampled[c].second << "]";
        }
    }
    if (withSamples < static_cast<int>(drawn.size()) / 2) {
        return testing::AssertionFailure()
               << "only " << withSamples << " of " << drawn.size() << " columns show the recording";
    }
    if (wrongCount > 0) {
        return testing::AssertionFailure()
               << wrongCount << " of " << drawn.size() << " columns drawn otherwise" << wrong.str();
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
