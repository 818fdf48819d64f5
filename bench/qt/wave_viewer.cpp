// The log is built before any Qt header: Qt defines `signals` as a keyword, and the log's member of that name cannot
// be spelt after it.
#include "model/resources/Log.h"
#include "support/NullAccessoryBuilder.h"

#include <cmath>
#include <cstddef>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr std::size_t kLanes = 8;
constexpr std::size_t kSamples = 10'000'000;
constexpr double kPeriod = 1e-4; // seconds between samples: 1,000 s of recording

// Eight signals on one shared time column, as a log read from a file holds them: sines of different speeds with a
// little noise, a square wave and a sawtooth, so that every level of detail has something to draw.
std::shared_ptr<Log> longLog() {
    std::vector<double> times(kSamples);
    for (std::size_t i = 0; i < kSamples; ++i) {
        times[i] = static_cast<double>(i) * kPeriod;
    }
    const LogColumn timeColumn(std::move(times));
    auto log = std::make_shared<Log>();
    unsigned noise = 12345;
    for (std::size_t s = 0; s < kLanes; ++s) {
        std::vector<double> values(kSamples);
        for (std::size_t i = 0; i < kSamples; ++i) {
            const double t = timeColumn[i];
            noise = noise * 1103515245u + 12345u;
            const double jitter = (static_cast<double>((noise >> 16) & 0x7fff) / 32767.0 - 0.5) * 0.05;
            if (s == 6) {
                values[i] = std::fmod(t, 2.0) < 1.0 ? 1.0 : -1.0;
            } else if (s == 7) {
                values[i] = std::fmod(t * 3.0, 1.0);
            } else {
                values[i] = static_cast<double>(s) + std::sin(t * (0.5 + static_cast<double>(s) * 7.0)) + jitter;
            }
        }
        log->signals.push_back({"signal" + std::to_string(s), "V", timeColumn, LogColumn(std::move(values))});
    }
    log->updateTiming();
    return log;
}

LogColumn timesOf(const Log& log) {
    return log.signals.front().times;
}

} // namespace

#include <benchmark/benchmark.h>

#include <cstdio>

#include <QApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QWheelEvent>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <stdexcept>

#include "core/Logger.h"
#include "model/resources/ApplicationConfig.h"
#include "model/resources/ResourceDTO.h"
#include "tabs/qt/log/QtLogTab.h"
#include "ui/UIGraphicsAccesoryBuilder.h"
#include "waveviewer/Grid.h"
#include "widgets/qt/assets/QtAssetManager.h"
#include "widgets/qt/widgets/QtTextButtonWidget.h"
#include "widgets/theme/AssetsLoader.h"

// The log tab with 8 lanes of a 10^7-sample recording. (a) The wheel swept from the fitted view to the deepest zoom,
// each step alone and with the frame that follows it: a step must stay under 33 ms (p95) for the wheel to feel
// smooth.
// (b) The mouse moved over a lane while a measurement flag is carried: a move must stay under 2 ms. The lanes draw on
// raster viewports; run it on a display (xvfb-run -a with QT_QPA_PLATFORM=xcb), where each frame is flushed to the
// display as well.

namespace {

using wave_viewer::CursorController;

// Counts the frames a viewport paints.
class PaintCounter : public QObject {
public:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint) {
            ++paints;
        }
        return QObject::eventFilter(watched, event);
    }
    long paints = 0;
};

// An open log tab in a window of its own, fitted to the whole log.
class Viewer {
public:
    Viewer() {
        AssetsLoader("light").loadAssets(&manager);
        log = longLog();
        times = timesOf(*log);
        auto dto = std::make_unique<ResourceDTO>(log);
        tab = std::make_unique<QtLogTab>(nullptr, &manager, std::move(dto), &dialogs);
        tab->loaded();
        widget()->resize(1280, 800);
        widget()->show();
        // The waves are made in the background, and the fit waits for the view's size.
        const auto giveUp = std::chrono::steady_clock::now() + std::chrono::minutes(5);
        while (!fitted() && std::chrono::steady_clock::now() < giveUp) {
            QApplication::processEvents(QEventLoop::AllEvents, 10);
        }
        if (!fitted() || viewer().waveLanes.size() != kLanes) {
            throw std::runtime_error("the log tab did not show the whole log on every lane");
        }
    }

    QWidget* widget() { return static_cast<QWidget*>(tab->getShowable()); }
    QtWaveViewer& viewer() { return *tab->viewer; }
    bool fitted() {
        return tab->isReady() && !viewer().refitQueued && viewer().timeLane.getViewWidth() > 0.0 &&
               viewer().fittedWidth == viewer().timeLane.getViewWidth();
    }
    // Every lane brought up to date first: a lane out of sight is only marked stale by a zoom or fit.
    bool sameZoomEverywhere(int index) {
        return viewer().timeLane.getZoomIndex() == index &&
               std::all_of(viewer().waveLanes.begin(), viewer().waveLanes.end(), [index](const auto& lane) {
                   lane->catchUp();
                   return lane->getZoomIndex() == index;
               });
    }
    std::string deltaTimeText() {
        auto* button = dynamic_cast<QtTextButtonWidget*>(viewer().timeLane.control.deltaTimeButton.get());
        return button != nullptr && button->label ? button->label->text().toStdString() : "";
    }
    // A frame of the whole viewer: every lane in sight is marked for painting (whatever the step changed), and the
    // window's update request is handled now.
    void paintFrame() {
        viewer().timeLane.view->viewport()->update();
        for (const auto& lane : viewer().waveLanes) {
            lane->view->viewport()->update();
        }
        QApplication::processEvents();
    }
    // Back to the whole log, as showing the tab again does.
    void refit() {
        tab->loaded();
        QApplication::processEvents();
    }

    QtAssetManager manager;
    ostrel_test::NullAccessoryBuilder dialogs;
    std::shared_ptr<Log> log;
    LogColumn times;
    std::unique_ptr<QtLogTab> tab;
};

// Built on first use and let go before the application object, which its widgets need.
std::unique_ptr<Viewer> theViewer;

Viewer& viewer() {
    if (!theViewer) {
        theViewer = std::make_unique<Viewer>();
    }
    return *theViewer;
}

void sendWheel(QWidget* viewport, QPointF at, int delta) {
    QWheelEvent event(at, viewport->mapToGlobal(at), QPoint(), QPoint(0, delta), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QApplication::sendEvent(viewport, &event);
}

void sendMove(QWidget* viewport, QPointF at) {
    QMouseEvent event(QEvent::MouseMove, at, viewport->mapToGlobal(at), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(viewport, &event);
}

double percentile(std::vector<double> values, double p) {
    if (values.empty()) {
        return 0.0;
    }
    std::sort(values.begin(), values.end());
    const auto at = static_cast<std::size_t>(std::ceil(p * static_cast<double>(values.size()))) - 1;
    return values[std::min(at, values.size() - 1)];
}

// The smallest zoom index whose zoom reaches the viewer's maximum: the wheel goes in while the zoom is below it.
int deepestIndex(QtWaveViewer& v) {
    const double high = v.maxZoom();
    int index = v.timeLane.getZoomIndex();
    while (std::pow(1.3, index) < high) {
        ++index;
    }
    return index;
}

// One iteration: from the fitted view, wheel steps in over the middle of a lane until the zoom holds; every step is
// timed on its own. Argument 1: each step is followed by a frame of the whole viewer.
void BM_WheelSweepToDeepestZoom(benchmark::State& state) {
    const bool frames = state.range(0) == 1;
    Viewer& v = viewer();
    QtWaveViewer& wv = v.viewer();
    QWidget* viewport = wv.waveLanes[3]->view->viewport();
    const QPointF at(viewport->width() / 2.0, viewport->height() / 2.0);
    // The wheeled lane and the time ruler must paint a frame at every step.
    PaintCounter lanePaints;
    PaintCounter rulerPaints;
    viewport->installEventFilter(&lanePaints);
    wv.timeLane.view->viewport()->installEventFilter(&rulerPaints);
    long timedSteps = 0;
    std::vector<double> stepsMs;
    int fittedIndex = 0;
    int deepest = 0;
    for (auto _ : state) {
        state.PauseTiming();
        v.refit();
        fittedIndex = wv.timeLane.getZoomIndex();
        deepest = deepestIndex(wv);
        if (!v.sameZoomEverywhere(fittedIndex) || deepest <= fittedIndex) {
            state.SkipWithError("the sweep did not start from the fitted view");
            return;
        }
        state.ResumeTiming();
        for (int expected = fittedIndex + 1; expected <= deepest; ++expected) {
            const auto started = std::chrono::steady_clock::now();
            sendWheel(viewport, at, 120);
            if (frames) {
                v.paintFrame();
            }
            stepsMs.push_back(
                std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started).count());
            ++timedSteps;
            if (!v.sameZoomEverywhere(expected)) {
                state.SkipWithError("a wheel step did not bring every lane one zoom step in");
                return;
            }
        }
        state.PauseTiming();
        // At the deepest zoom the wheel zooms in no further.
        sendWheel(viewport, at, 120);
        if (!v.sameZoomEverywhere(deepest)) {
            state.SkipWithError("the wheel zoomed in past the deepest zoom");
            return;
        }
        state.ResumeTiming();
    }
    viewport->removeEventFilter(&lanePaints);
    wv.timeLane.view->viewport()->removeEventFilter(&rulerPaints);
    if (frames && (lanePaints.paints < timedSteps || rulerPaints.paints < timedSteps)) {
        state.SkipWithError("not every step painted a frame");
        return;
    }
    state.counters["p50_ms"] = percentile(stepsMs, 0.50);
    state.counters["p95_ms"] = percentile(stepsMs, 0.95);
    state.counters["max_ms"] = percentile(stepsMs, 1.0);
    state.counters["steps"] = deepest - fittedIndex;
    state.counters["over_33ms"] =
        static_cast<double>(std::count_if(stepsMs.begin(), stepsMs.end(), [](double ms) { return ms > 33.0; }));
    state.counters["deepest_index"] = deepest;
}
// aim BM_WheelSweepToDeepestZoom: p95 under 33 ms per step
BENCHMARK(BM_WheelSweepToDeepestZoom)->ArgName("frame")->Arg(0)->Arg(1)->Iterations(5)->Unit(benchmark::kMillisecond);

// The left flag carried over a lane of the fitted view: each move snaps it to the nearest sample and rewrites the
// time between the flags and every lane's values. Argument 1: each move paints its frame of the whole viewer too.
void BM_MoveWithHeldFlag(benchmark::State& state) {
    Viewer& v = viewer();
    QtWaveViewer& wv = v.viewer();
    CursorController& c = wv.cursorController;
    const bool frames = state.range(0) == 1;
    v.refit();
    if (!c.measurementsOn) {
        c.toggleMeasurements();
    }
    // A flag left carried is put down first.
    c.laneClick();
    c.flag(CursorController::LeftFlag)->group->callback();
    if (c.heldFlag != 1) {
        state.SkipWithError("the left flag was not picked up");
        return;
    }
    wave_viewer::WaveLane& lane = *wv.waveLanes[2];
    QWidget* viewport = lane.view->viewport();
    const double right = c.flag(CursorController::RightFlag)->getX();
    // Two places left of the right flag, many samples apart.
    lane.catchUp();
    const int width = static_cast<int>(lane.getViewWidth());
    const std::vector<int> xs = {width / 8, width / 4};
    std::vector<std::string> expectedTexts;
    std::vector<double> expectedTimes;
    for (int x : xs) {
        const double t = lane.getXFromViewPort(x);
        const auto below = static_cast<std::size_t>(std::floor(t / kPeriod));
        const double a = v.times[std::min(below, kSamples - 1)];
        const double b = v.times[std::min(below + 1, kSamples - 1)];
        const double snapped = std::abs(t - a) <= std::abs(b - t) ? a : b;
        if (!(snapped < right)) {
            state.SkipWithError("the moves are not left of the right flag");
            return;
        }
        expectedTimes.push_back(snapped);
        expectedTexts.push_back("Δt: " + wave_viewer::timeToStr(right - snapped, false));
    }
    if (expectedTexts[0] == expectedTexts[1]) {
        state.SkipWithError("the two places measure the same time");
        return;
    }
    // Start from a third place, so that the first timed move changes the text as well.
    sendMove(viewport, QPointF(width / 16, viewport->height() / 2.0));
    std::string previous = v.deltaTimeText();
    if (previous == expectedTexts[0]) {
        state.SkipWithError("the flag did not leave the first place");
        return;
    }
    long moves = 0;
    for (auto _ : state) {
        const std::size_t k = static_cast<std::size_t>(moves % 2);
        sendMove(viewport, QPointF(xs[k], viewport->height() / 2.0));
        if (frames) {
            v.paintFrame();
        }
        const std::string text = v.deltaTimeText();
        const double flagAt = c.flag(CursorController::LeftFlag)->getX();
        if (text != expectedTexts[k] || text == previous || std::abs(flagAt - expectedTimes[k]) > 0.5 * kPeriod) {
            state.SkipWithError("the carried flag did not measure the expected time");
            return;
        }
        previous = text;
        ++moves;
    }
    // Put the flag down, as a click on the lane does.
    c.laneClick();
    state.SetItemsProcessed(moves);
    state.counters["lanes"] = kLanes;
}
// aim BM_MoveWithHeldFlag: under 2 ms per move
BENCHMARK(BM_MoveWithHeldFlag)->ArgName("frame")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv) {
    const char* platform = std::getenv("QT_QPA_PLATFORM");
    const bool offscreen = platform != nullptr && std::string(platform) == "offscreen";
    if (offscreen || (platform == nullptr && std::getenv("DISPLAY") == nullptr)) {
        std::fprintf(stderr, "bench_wave_viewer flushes its frames to a display: run it under xvfb-run -a with "
                             "QT_QPA_PLATFORM=xcb\n");
        return 2;
    }
    // The studio's threshold: the viewer's per-step debug lines are not written.
    ostrel::log.setThreshold(ostrel::PEEK);
    QApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    theViewer.reset();
    return 0;
}
