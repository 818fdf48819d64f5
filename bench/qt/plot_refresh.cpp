#include <benchmark/benchmark.h>

#include <QApplication>
#include <QPixmap>
#include <QScreen>
#include <QTimer>
#include <QWindow>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include <sys/resource.h>
#include <unistd.h>

#include "dashboard/qt/MonitorPlotWidget.h"
#include "widgets/qt/assets/QtAssetManager.h"

// The refresh of dashboard plots as a unit's monitor drives it every 50 ms: the card takes in the signal's history,
// brings its curve up to it, and the viewport paints the frame. "own_work" is the cards' work on the GUI thread, apart
// from the frames; "tick" adds the frames, up to the display. BM_MonitorIdle gives what a shown monitor costs the
// whole process per second while it waits. Run under xvfb-run with QT_QPA_PLATFORM=xcb, where the frames reach a
// display.

namespace {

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

QtAssetManager& assets() {
    static QtAssetManager* manager = [] {
        auto* made = new QtAssetManager();
        made->loadColor("plot_background_line", "#DDDDDD");
        made->loadColor("plot_background", "#FFFFFF");
        made->loadColor("plot_y_background", "#444444");
        made->loadColor("plot_y_text", "#DDDDDD");
        made->loadColor("plot_line", "#FF2020");
        made->loadColor("separator", "#AAAAAA");
        return made;
    }();
    return *manager;
}

// Shows the window and waits until the window system has it on screen: frames are painted only then.
void showAndWait(QWidget& window) {
    window.show();
    while (window.windowHandle() == nullptr || !window.windowHandle()->isExposed()) {
        QApplication::processEvents(QEventLoop::WaitForMoreEvents, 100);
    }
    QApplication::processEvents();
}

// A plot card as a monitor shows it, 60 x 40 mPx, at a place in the monitor's window.
class Card {
public:
    Card(QWidget& window, int x, int y) {
        auto attributes = std::make_unique<WidgetAttributes>();
        attributes->width = 60;
        attributes->height = 40;
        widget = std::make_unique<MonitorPlotWidget>(assets(), std::move(attributes), true);
        widget->container()->setParent(&window);
        widget->container()->move(x, y);
        widget->container()->show();
        plot()->viewport()->installEventFilter(&paints);
        widget->setMin(-1.5);
        widget->setMax(1.5);
    }
    PlotWidget* plot() const { return widget->plotWidget(); }
    int width() const { return widget->container()->width(); }
    int height() const { return widget->container()->height(); }

    std::unique_ptr<MonitorPlotWidget> widget;
    PaintCounter paints;
};

// The processor time this thread has used, in milliseconds: on a busy machine it leaves out the time the thread
// waited for a core.
double threadMilliseconds() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
}

struct OwnWork {
    double wall = 0.0;
    double processor = 0.0;
};

// A monitor's refresh: every card is handed its history (as the monitor view does on its 50 ms tick), then the
// event loop runs until every card has painted its new frame. Returns the milliseconds the cards spent taking in
// their histories, on the clock and on the processor.
OwnWork refresh(std::vector<std::unique_ptr<Card>>& cards, std::vector<TimedSignalBuffer>& histories) {
    std::vector<long> before;
    const double processorStart = threadMilliseconds();
    const auto start = std::chrono::steady_clock::now();
    for (std::size_t c = 0; c < cards.size(); ++c) {
        before.push_back(cards[c]->paints.paints);
        cards[c]->widget->setBuffer(histories[c]);
        cards[c]->plot()->viewport()->update();
    }
    const OwnWork handOver{std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count(),
                           threadMilliseconds() - processorStart};
    for (std::size_t c = 0; c < cards.size(); ++c) {
        while (cards[c]->paints.paints == before[c]) {
            QApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
        }
    }
    return handOver;
}

// rate samples per second over seconds, of a 3 Hz sine with a small 900 Hz ripple: values within [-1.05, 1.05].
TimedSignalBuffer history(double rate, double seconds) {
    TimedSignalBuffer buffer;
    buffer.name = "sine";
    const auto count = static_cast<long>(rate * seconds);
    for (long i = 0; i < count; ++i) {
        const double t = static_cast<double>(i) / rate;
        buffer.times.push_back(t);
        buffer.values.push_back(std::sin(2 * M_PI * 3 * t) + 0.05 * std::sin(2 * M_PI * 900 * t));
    }
    return buffer;
}

// The drawn curve must span the signal's values, top to bottom, and reach to within half a pixel of the right edge.
bool curveLooksRight(const PlotWidget& plot, std::size_t maxPoints) {
    const QPainterPath path = plot.curveItem()->path();
    if (path.elementCount() < 2 || static_cast<std::size_t>(path.elementCount()) > maxPoints) {
        return false;
    }
    const QRectF box = path.boundingRect();
    const double h = plot.height();
    const auto yOf = [&](double v) { return h - (v + 1.5) / 3.0 * h; };
    return box.right() > plot.width() - 0.5 && box.right() <= plot.width() + 1e-6 && box.top() < yOf(0.99) &&
           box.bottom() > yOf(-0.99) && box.top() > yOf(1.06) && box.bottom() < yOf(-1.06);
}

// The drawn curve must be, point for point, the reduction of the whole window of the history as it stands.
bool drawnAsFullReduction(const PlotWidget& plot, const TimedSignalBuffer& history) {
    const double w = plot.width();
    const plot::TimeWindow window = plot::slidingWindow(history.times, plot.timeSpan, w);
    std::vector<plot::Point> expected;
    plot::curvePoints(history.times, history.values, window,
                      {w, static_cast<double>(plot.height()), plot.min, plot.max}, plot.decimating(), expected);
    const QPainterPath path = plot.curveItem()->path();
    if (static_cast<std::size_t>(path.elementCount()) != expected.size()) {
        return false;
    }
    for (int i = 0; i < path.elementCount(); ++i) {
        const auto k = static_cast<std::size_t>(i);
        if (path.elementAt(i).x != expected[k].x || path.elementAt(i).y != expected[k].y) {
            return false;
        }
    }
    return true;
}

void reportPercentiles(benchmark::State& state, const char* name, std::vector<double> ms) {
    if (ms.empty()) {
        return;
    }
    std::sort(ms.begin(), ms.end());
    state.counters[std::string(name) + "_p50_ms"] = ms[ms.size() / 2];
    state.counters[std::string(name) + "_p95_ms"] = ms[std::min(ms.size() - 1, ms.size() * 95 / 100)];
}

// Runs refreshes of the cards until the state stops, checking after each that every card draws the full reduction of
// its history's window, then checks that every card painted each time and shows the whole of its latest history.
void run(benchmark::State& state, std::vector<std::unique_ptr<Card>>& cards, std::vector<TimedSignalBuffer>& histories,
         const std::function<void()>& betweenTicks) {
    std::vector<long> paintsBefore;
    for (const auto& card : cards) {
        paintsBefore.push_back(card->paints.paints);
    }
    // The first refresh takes each card's whole history in; the ticks measured are the steady ones after it.
    state.counters["first_own_work_ms"] = refresh(cards, histories).wall;
    std::vector<double> ticks, ownWork, ownProcessor;
    long count = 0;
    bool drawnRight = true;
    for (auto _ : state) {
        if (betweenTicks) {
            // The unit's new samples arrive between ticks; they are not part of the refresh.
            state.PauseTiming();
            betweenTicks();
            state.ResumeTiming();
        }
        const auto start = std::chrono::steady_clock::now();
        const OwnWork work = refresh(cards, histories);
        ownWork.push_back(work.wall);
        ownProcessor.push_back(work.processor);
        ticks.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
        ++count;
        state.PauseTiming();
        for (std::size_t c = 0; c < cards.size(); ++c) {
            drawnRight = drawnRight && drawnAsFullReduction(*cards[c]->plot(), histories[c]);
        }
        state.ResumeTiming();
    }
    if (!drawnRight) {
        state.SkipWithError("a card's curve differs from the full reduction of its window");
        return;
    }
    for (std::size_t c = 0; c < cards.size(); ++c) {
        const PlotWidget& plot = *cards[c]->plot();
        const std::size_t maxPoints = plot.decimating()
                                          ? plot::kPointsPerColumn * static_cast<std::size_t>(plot.width() + 1)
                                          : plot.buffer.times.size();
        if (cards[c]->paints.paints - paintsBefore[c] < count) {
            state.SkipWithError("a refresh did not paint every card");
            return;
        }
        if (plot.buffer.times != histories[c].times || !curveLooksRight(plot, maxPoints)) {
            state.SkipWithError("a card does not show its latest history");
            return;
        }
    }
    state.SetItemsProcessed(count * static_cast<long>(cards.size()));
    state.counters["curve_points"] = cards[0]->plot()->curveItem()->path().elementCount();
    reportPercentiles(state, "tick", ticks);
    reportPercentiles(state, "own_work", ownWork);
    reportPercentiles(state, "own_cpu", ownProcessor);
}

// One card showing 10 s of a history of range(0) samples; range(1) 1 draws through each pixel column's extremes, 0
// draws every sample.
void BM_PlotRefresh(benchmark::State& state) {
    QWidget window;
    std::vector<std::unique_ptr<Card>> cards;
    cards.push_back(std::make_unique<Card>(window, 0, 0));
    window.resize(cards[0]->width(), cards[0]->height());
    showAndWait(window);
    cards[0]->widget->setTimeSpan(10.0);
    cards[0]->plot()->setDecimation(state.range(1) == 1);
    std::vector<TimedSignalBuffer> histories{history(static_cast<double>(state.range(0)) / 10.0, 10.0)};
    run(state, cards, histories, {});
}
BENCHMARK(BM_PlotRefresh)
    ->ArgNames({"history", "reduce"})
    ->Args({1000000, 1})
    ->Args({100000, 1})
    ->Args({10000, 1})
    ->Args({100000, 0})
    ->Args({10000, 0})
    ->Unit(benchmark::kMillisecond);

// A monitor with eight plots of 10 s at 39 kHz in one window: each rolling history takes 50 ms of new samples
// between ticks, and the monitor hands each card its whole history, as the unit's snapshot gives it. A tick should
// stay well under the 50 ms period, the cards' own work under 5 ms.
void BM_MonitorTick(benchmark::State& state) {
    constexpr int kCards = 8;
    const auto kRate = static_cast<double>(state.range(0));
    constexpr double kSpan = 10.0;
    const int kPerTick = static_cast<int>(kRate / 20); // 50 ms of samples
    QWidget window;
    std::vector<std::unique_ptr<Card>> cards;
    for (int c = 0; c < kCards; ++c) {
        cards.push_back(std::make_unique<Card>(window, 0, 0));
        cards.back()->widget->container()->move((c % 4) * cards.back()->width(), (c / 4) * cards.back()->height());
        cards.back()->widget->setTimeSpan(kSpan);
    }
    window.resize(4 * cards[0]->width(), 2 * cards[0]->height());
    showAndWait(window);
    std::vector<TimedSignalBuffer> histories(kCards, history(kRate, kSpan));
    run(state, cards, histories, [&] {
        for (TimedSignalBuffer& h : histories) {
            const double tEnd = h.times.back();
            for (int k = 1; k <= kPerTick; ++k) {
                const double t = tEnd + k / kRate;
                h.times.push_back(t);
                h.values.push_back(std::sin(2 * M_PI * 3 * t) + 0.05 * std::sin(2 * M_PI * 900 * t));
                h.times.pop_front();
                h.values.pop_front();
            }
        }
    });
    state.counters["samples_per_plot"] = static_cast<double>(histories[0].times.size());
    // A picture of the monitor as the display shows it, to look at.
    if (const char* picture = std::getenv("OSTREL_BENCH_PICTURE")) {
        QApplication::processEvents();
        window.screen()
            ->grabWindow(window.winId())
            .save(QString::fromUtf8(picture) + "-" + QString::number(state.range(0)) + ".png");
    }
}
// 39 kHz as the unit streams; 100 Hz shows the cost of the frames alone.
// aim BM_MonitorTick: well under 50 ms per tick; own_work under 5 ms p95
BENCHMARK(BM_MonitorTick)->ArgNames({"rate"})->Arg(39000)->Arg(100)->Iterations(40)->Unit(benchmark::kMillisecond);

// The processor time this process has used, every thread's (the display's drawing threads too), in milliseconds.
double processMilliseconds() {
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
}

// How many times the process's threads have gone to sleep and been woken: each wait for an event, a timer or the
// display that blocked counts once. Unlike processor time, the count does not grow with the machine's load.
long processWakeups() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_nvcsw;
}

// The process's resident memory in megabytes.
double residentMegabytes() {
    long pages = 0;
    long resident = 0;
    if (FILE* statm = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(statm, "%ld %ld", &pages, &resident) != 2) {
            resident = 0;
        }
        std::fclose(statm);
    }
    return static_cast<double>(resident) * static_cast<double>(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

// What a shown monitor of eight plots of 10 s costs while it waits, as the unit's monitor screen drives it: every 50 ms
// a timer hands each card its history. range(0) 0: no unit, no tick; 1: the unit's values do not change, each tick
// hands the same history; 2: they stream at 39 kHz, each tick brings 50 ms of new samples (made on the GUI thread,
// a few hundredths of a millisecond). Over 3 s of wall time, the processor time per second of the whole process
// ("cpu_ms_per_s", the display's drawing threads included) and of the GUI thread ("gui_cpu_ms_per_s"); "paints" is
// the frames the card that painted fewest painted per second (at most the 20 ticks); "wakeups_per_s" the times per
// second a thread of the process was woken. Without a unit nothing must wake the process: a timer or a poll that
// keeps running while nothing changes shows there, and the run fails. The processor time of a process that sleeps
// throughout is not always nil: some virtual machines charge it time in proportion to its resident memory
// ("resident_mb"), which the wakeups tell apart.
void BM_MonitorIdle(benchmark::State& state) {
    constexpr int kCards = 8;
    constexpr double kRate = 39000;
    constexpr double kSpan = 10.0;
    constexpr int kPerTick = static_cast<int>(kRate / 20);
    constexpr int kSeconds = 3;
    const int mode = static_cast<int>(state.range(0));
    QWidget window;
    std::vector<std::unique_ptr<Card>> cards;
    for (int c = 0; c < kCards; ++c) {
        cards.push_back(std::make_unique<Card>(window, 0, 0));
        cards.back()->widget->container()->move((c % 4) * cards.back()->width(), (c / 4) * cards.back()->height());
        cards.back()->widget->setTimeSpan(kSpan);
    }
    window.resize(4 * cards[0]->width(), 2 * cards[0]->height());
    showAndWait(window);
    std::vector<TimedSignalBuffer> histories(kCards, history(kRate, kSpan));
    for (std::size_t c = 0; c < cards.size(); ++c) {
        cards[c]->widget->setBuffer(histories[c]);
    }
    // The first frames, then a moment for the window to settle.
    QEventLoop settling;
    QTimer::singleShot(500, &settling, &QEventLoop::quit);
    settling.exec();
    QTimer tick;
    tick.setInterval(50);
    QObject::connect(&tick, &QTimer::timeout, [&] {
        if (mode == 2) {
            for (TimedSignalBuffer& h : histories) {
                const double tEnd = h.times.back();
                for (int k = 1; k <= kPerTick; ++k) {
                    const double t = tEnd + k / kRate;
                    h.times.push_back(t);
                    h.values.push_back(std::sin(2 * M_PI * 3 * t) + 0.05 * std::sin(2 * M_PI * 900 * t));
                    h.times.pop_front();
                    h.values.pop_front();
                }
            }
        }
        for (std::size_t c = 0; c < cards.size(); ++c) {
            cards[c]->widget->setBuffer(histories[c]);
        }
    });
    std::vector<long> paintsBefore;
    for (const auto& card : cards) {
        paintsBefore.push_back(card->paints.paints);
    }
    double processor = 0.0;
    double gui = 0.0;
    double wall = 0.0;
    long wakeups = 0;
    for (auto _ : state) {
        const long wakeupsStart = processWakeups();
        const double processStart = processMilliseconds();
        const double guiStart = threadMilliseconds();
        const auto start = std::chrono::steady_clock::now();
        if (mode != 0) {
            tick.start();
        }
        // An event loop that sleeps while nothing happens, as the studio's does.
        QEventLoop loop;
        QTimer::singleShot(kSeconds * 1000, &loop, &QEventLoop::quit);
        loop.exec();
        tick.stop();
        processor += processMilliseconds() - processStart;
        gui += threadMilliseconds() - guiStart;
        wakeups += processWakeups() - wakeupsStart;
        wall += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    long fewestPaints = std::numeric_limits<long>::max();
    for (std::size_t c = 0; c < cards.size(); ++c) {
        fewestPaints = std::min(fewestPaints, cards[c]->paints.paints - paintsBefore[c]);
        if (!drawnAsFullReduction(*cards[c]->plot(), histories[c]) ||
            cards[c]->plot()->buffer.times != histories[c].times) {
            state.SkipWithError("a card does not show its latest history");
            return;
        }
    }
    // Streaming, every card keeps painting its new history.
    if (mode == 2 && fewestPaints < static_cast<long>(wall)) {
        state.SkipWithError("a card did not paint its streaming history");
        return;
    }
    // The loop's own end wakes the process once; a monitor without a unit has no other cause to.
    if (mode == 0 && wakeups > kSeconds) {
        state.SkipWithError("a monitor without a unit kept waking");
        return;
    }
    state.counters["cpu_ms_per_s"] = processor / wall;
    state.counters["gui_cpu_ms_per_s"] = gui / wall;
    state.counters["paints_per_s"] = static_cast<double>(fewestPaints) / wall;
    state.counters["wakeups_per_s"] = static_cast<double>(wakeups) / wall;
    state.counters["resident_mb"] = residentMegabytes();
}
// aim BM_MonitorIdle: no tick and unchanged values cost next to nothing; streaming well under a core
BENCHMARK(BM_MonitorIdle)->ArgNames({"unit"})->Arg(0)->Arg(1)->Arg(2)->Iterations(1)->Unit(benchmark::kMillisecond);

// The two parts of a hand-over that follow the history: the card's copy of it, and the reduction of a 10 s window
// of it to the curve of a 480 pixel wide plot.
void BM_HistoryCopy(benchmark::State& state) {
    const TimedSignalBuffer source = history(static_cast<double>(state.range(0)) / 10.0, 10.0);
    TimedSignalBuffer copy;
    for (auto _ : state) {
        copy.values.assign(source.values.begin(), source.values.end());
        copy.times.assign(source.times.begin(), source.times.end());
        benchmark::DoNotOptimize(copy.values.back());
    }
    if (copy.times != source.times || copy.values != source.values) {
        state.SkipWithError("the copy differs");
        return;
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_HistoryCopy)->ArgNames({"history"})->Arg(1000000)->Arg(390000)->Unit(benchmark::kMillisecond);

void BM_CurveReduce(benchmark::State& state) {
    const TimedSignalBuffer source = history(static_cast<double>(state.range(0)) / 10.0, 10.0);
    std::vector<plot::Point> points;
    const plot::CurveFrame frame{480, 288, -1.5, 1.5};
    for (auto _ : state) {
        plot::curvePoints(source.times, source.values, plot::timeWindow(source.times, 10.0), frame, true, points);
        benchmark::DoNotOptimize(points.data());
    }
    // The sine's extremes, +-1.05 at most, and the newest sample at the right edge.
    double top = frame.height, bottom = 0;
    for (const plot::Point& p : points) {
        top = std::min(top, p.y);
        bottom = std::max(bottom, p.y);
    }
    if (points.size() > plot::kPointsPerColumn * 481 || points.back().x != 480 || top > 288 * (1 - 2.49 / 3) ||
        bottom < 288 * (2.49 / 3)) {
        state.SkipWithError("the curve does not span the history");
        return;
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
    state.counters["curve_points"] = static_cast<double>(points.size());
}
BENCHMARK(BM_CurveReduce)->ArgNames({"history"})->Arg(1000000)->Arg(390000)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    if (QApplication::platformName() == "offscreen" || QApplication::platformName() == "minimal") {
        fprintf(stderr, "The frames are measured up to the display: run under xvfb-run with QT_QPA_PLATFORM=xcb.\n");
        return 1;
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
