// Include before any Qt header (see LogFixture.h).
#include "LaneStack.h"

#include "FitChecks.h"
#include "MouseInput.h"
#include "ShownLogTab.h"

#include <QApplication>
#include <QCoreApplication>
#include <QEvent>
#include <QTest>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "core/Logger.h"
#include "model/resources/ResourceDTO.h"
#include "support/LogCapture.h"
#include "support/qt/WindowTicks.h"
#include "tabs/qt/log/QtLogTab.h"
#include "waveviewer/qt/ThemeLookup.h"
#include "waveviewer/qt/windows/WaveViewConfigWindow.h"

namespace {

using wave_viewer::CursorController;
using wave_viewer::LaneMoveEvent;
using wave_viewer::WaveLane;
using waveviewer_test::showsExactly;
using waveviewer_test::showsFitOf;

using Signal = std::function<double(double)>;

// A recording read back through the log reader, of the given signals sampled every `period` seconds from time 0.
std::unique_ptr<Log> makeLog(const std::vector<std::pair<std::string, Signal>>& signals, std::size_t samples,
                             double period) {
    std::vector<std::string> names;
    for (const auto& signal : signals) {
        names.push_back(signal.first);
    }
    std::vector<char> bytes = ostrel::oslog::encodeHeader(names);
    std::vector<double> values(signals.size());
    for (std::size_t i = 0; i < samples; ++i) {
        const double t = static_cast<double>(i) * period;
        for (std::size_t s = 0; s < signals.size(); ++s) {
            values[s] = signals[s].second(t);
        }
        ostrel::oslog::appendRecord(bytes, t, values);
    }
    const ostrel_test::TempDir folder;
    const std::string path = (folder / "recording.oslog").string();
    {
        std::ofstream out(path, std::ios::binary);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    }
    std::ifstream in(path, std::ios::binary);
    std::unique_ptr<Resource> read = StudioLogParser().read(in, bytes.size()).take();
    auto log = std::unique_ptr<Log>(dynamic_cast<Log*>(read.release()));
    if (log) {
        log->updateTiming();
    }
    return log;
}

// Three signals over 10 s sampled every 10 ms: a ramp (its value is its time), a constant 2 and a sine.
std::unique_ptr<Log> threeLaneLog() {
    return makeLog({{"ramp", [](double t) { return t; }},
                    {"level", [](double) { return 2.0; }},
                    {"wave", [](double t) { return std::sin(t); }}},
                   1001, 0.01);
}

// A log tab, shown in a window of its own as the tab area would show it.
struct Tab : waveviewer_test::ShownLogTab {
    explicit Tab(std::unique_ptr<Log> log, QSize size = QSize(1000, 500)) : ShownLogTab(std::move(log), size) {}
    QtWaveViewer& viewer() { return *tab->viewer; }
    WaveLane& lane(std::size_t i) { return *viewer().waveLanes.at(i); }
    CursorController& cursors() { return viewer().cursorController; }
    void move(wave_viewer::Lane& on, double time) { on.Subject<LaneMoveEvent>::notify({0.0, time, &on}); }
    void wheel(int step, double time) { viewer().zoomEvent({step, time}); }
    // One notch of the mouse wheel (+1 away from the user) over the middle of a lane's view.
    void turnWheel(wave_viewer::Lane& over, int notches) {
        QWidget* viewport = over.view->viewport();
        mouse_input::turnWheel(viewport, QPointF(0.5 * viewport->width(), 0.5 * viewport->height()), notches);
    }
    // The length of time the time lane's view spans.
    double shownSpan() {
        wave_viewer::TimeLane& time = viewer().timeLane;
        return time.getXFromViewPort(time.getViewWidth()) - time.getXFromViewPort(0.0);
    }
    // The ruler's zoom index and every lane's, each lane brought up to date first (one out of sight is only marked
    // stale by a zoom or fit).
    std::vector<int> zoomIndices() {
        std::vector<int> indices{viewer().timeLane.getZoomIndex()};
        for (const auto& lane : viewer().waveLanes) {
            lane->catchUp();
            indices.push_back(lane->getZoomIndex());
        }
        return indices;
    }
    bool sameZoomEverywhere() {
        const auto indices = zoomIndices();
        return std::all_of(indices.begin(), indices.end(), [&](int i) { return i == indices.front(); });
    }
    std::vector<std::string> laneNamesOnScreen() {
        std::vector<std::string> names;
        QLayout* layout = viewer().lanesLayout;
        for (int i = 0; i + 1 < layout->count(); ++i) {
            for (const auto& lane : viewer().waveLanes) {
                if (layout->itemAt(i)->widget() == lane->widget) {
                    names.push_back(lane->waves.front()->name);
                }
            }
        }
        return names;
    }
};

std::string labelText(QLabel* label) {
    return label->text().toStdString();
}

std::string deltaTimeText(QtWaveViewer& viewer) {
    auto* button = dynamic_cast<QtTextButtonWidget*>(viewer.timeLane.control.deltaTimeButton.get());
    return button != nullptr && button->label ? button->label->text().toStdString() : "";
}

// Catches the toolkit's warnings while it lives; other messages go on to the handler before it.
class ToolkitWarnings {
public:
    ToolkitWarnings() {
        caught().clear();
        previous() = qInstallMessageHandler(&ToolkitWarnings::handle);
    }
    ~ToolkitWarnings() { qInstallMessageHandler(previous()); }
    ToolkitWarnings(const ToolkitWarnings&) = delete;
    ToolkitWarnings& operator=(const ToolkitWarnings&) = delete;

    static std::vector<std::string>& caught() {
        static std::vector<std::string> messages;
        return messages;
    }

private:
    static QtMessageHandler& previous() {
        static QtMessageHandler handler = nullptr;
        return handler;
    }
    static void handle(QtMsgType type, const QMessageLogContext& context, const QString& text) {
        if (type == QtWarningMsg || type == QtCriticalMsg) {
            caught().push_back(text.toStdString());
        } else if (previous() != nullptr) {
            previous()(type, context, text);
        }
    }
};

// A lane's wave as its three items draw it, in viewport pixels.
struct DrawnWave {
    QRectF box;
    std::vector<QPolygonF> lines;

    // The value the drawn lines give at viewport x, or NaN where none passes.
    double valueAt(WaveLane& lane, double x) const {
        for (const QPolygonF& line : lines) {
            for (qsizetype i = 0; i + 1 < line.size(); ++i) {
                const QPointF a = line[i];
                const QPointF b = line[i + 1];
                if (a.x() <= x && x <= b.x() && a.x() < b.x()) {
                    const double y = a.y() + (b.y() - a.y()) * (x - a.x()) / (b.x() - a.x());
                    const double sceneY = lane.view->viewportTransform().inverted().map(QPointF(x, y)).y();
                    return lane.waves.front()->yAxis->toValue(sceneY);
                }
            }
        }
        return std::nan("");
    }
};

DrawnWave drawnWave(WaveLane& lane) {
    DrawnWave drawn;
    const wave_viewer::ZoomableWave& wave = *lane.waves.front();
    for (QGraphicsPathItem* item : {wave.leftItem, wave.centralItem, wave.rightItem}) {
        const QPainterPath path = item->path();
        if (path.isEmpty()) {
            continue;
        }
        for (const QPolygonF& line : path.toSubpathPolygons(item->sceneTransform() * lane.view->viewportTransform())) {
            drawn.box = drawn.box.isNull() ? line.boundingRect() : drawn.box.united(line.boundingRect());
            drawn.lines.push_back(line);
        }
    }
    return drawn;
}

// Calls back each time the watched widget paints.
class PaintWatch : public QObject {
public:
    PaintWatch(QWidget* watched, std::function<void()> onPaint) : onPaint_(std::move(onPaint)) {
        watched->installEventFilter(this);
    }
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint) {
            onPaint_();
        }
        return QObject::eventFilter(watched, event);
    }

private:
    std::function<void()> onPaint_;
};

// Every lane painted, as the window's next update paints them.
void paintLanes(QtWaveViewer& viewer) {
    for (const auto& lane : viewer.waveLanes) {
        lane->view->viewport()->update();
    }
    QCoreApplication::processEvents();
}

} // namespace

TEST(LogTab, ShowsOneColouredLanePerSignalInOrderAndFitsOnceTheViewHasItsSize) {
    std::vector<std::pair<std::string, Signal>> signals;
    for (int s = 0; s < 9; ++s) {
        signals.push_back({"s" + std::to_string(s), [s](double t) { return s + t; }});
    }
    Tab tab(makeLog(signals, 101, 0.01));
    ASSERT_EQ(tab.viewer().waveLanes.size(), 9u);
    const auto& palette = wave_viewer::waveColorNames();
    for (std::size_t i = 0; i < 9; ++i) {
        EXPECT_EQ(tab.lane(i).control.nameLabel->text().toStdString(), "s" + std::to_string(i));
        EXPECT_EQ(tab.lane(i).waves.front()->colorName, palette[i % 7]);
    }
    EXPECT_EQ(tab.lane(7).waves.front()->colorName, "wave_studio_red");

    // Loaded before it was laid out: the fit waited for the size, and shows the whole log, ending at its end.
    wave_viewer::TimeLane& time = tab.viewer().timeLane;
    ASSERT_GT(time.getViewWidth(), 0.0);
    EXPECT_TRUE(showsExactly(time, 1.0));
    for (std::size_t i = 0; i < 9; ++i) {
        EXPECT_TRUE(showsExactly(tab.lane(i), 1.0)) << "lane " << i;
    }
    EXPECT_TRUE(tab.sameZoomEverywhere());
    // The ruler's ticks, about scene y 0, are in sight.
    const int tickY = time.view->mapFromScene(QPointF(0.0, 0.0)).y();
    EXPECT_GT(tickY, 0);
    EXPECT_LT(tickY, time.view->viewport()->height());
    const int fitted = time.getZoomIndex();

    // Showing the tab again after zooming brings the fit back.
    tab.wheel(+1, 0.5);
    tab.wheel(+1, 0.5);
    EXPECT_EQ(time.getZoomIndex(), fitted + 2);
    tab.tab->loaded();
    EXPECT_EQ(time.getZoomIndex(), fitted);
    EXPECT_TRUE(tab.sameZoomEverywhere());
    tab.wheel(-1, 0.5);
    tab.wheel(-1, 0.5);
    tab.tab->loaded();
    EXPECT_TRUE(showsExactly(time, 1.0));
    EXPECT_TRUE(tab.sameZoomEverywhere());
}

TEST(LogTab, AFittedViewStaysFittedAsItIsResizedUntilTheUserZooms) {
    Tab tab(threeLaneLog());
    QtWaveViewer& viewer = tab.viewer();
    wave_viewer::TimeLane& time = viewer.timeLane;
    const auto settled = [&viewer] { return !viewer.refitQueued; };

    tab.widget()->resize(1600, 500);
    ASSERT_TRUE(QTest::qWaitFor([&] { return time.getViewWidth() > 1000 && settled(); }));
    EXPECT_EQ(viewer.fittedWidth, time.getViewWidth());
    EXPECT_TRUE(showsExactly(time, 10.0));
    EXPECT_TRUE(showsExactly(tab.lane(2), 10.0));

    // Once zoomed, a new size leaves the view as the user put it.
    tab.wheel(+1, 2.0);
    const double zoomedWidth = time.getViewWidth();
    const int zoomed = time.getZoomIndex();
    tab.widget()->resize(1200, 500);
    ASSERT_TRUE(QTest::qWaitFor([&] { return time.getViewWidth() < zoomedWidth && settled(); }));
    QCoreApplication::processEvents();
    EXPECT_EQ(time.getZoomIndex(), zoomed);
    EXPECT_EQ(viewer.fittedWidth, zoomedWidth);
}

TEST(LogTab, AFreshlyOpenedLogShowsExactlyItsRecordingAtEveryWidth) {
    // 10 s, and 10 ms, where a pixel of the scene spans several of the screen.
    const auto shortLog = [] {
        return makeLog({{"ramp", [](double t) { return t; }}, {"wave", [](double t) { return std::sin(t); }}}, 1001,
                       1e-5);
    };
    for (const int width : {700, 1000, 1333, 1600}) {
        for (const double end : {10.0, 0.01}) {
            Tab tab(end == 10.0 ? threeLaneLog() : shortLog(), QSize(width, 500));
            ASSERT_GT(tab.viewer().timeLane.getViewWidth(), 0.0);
            EXPECT_TRUE(showsExactly(tab.viewer().timeLane, end)) << width;
            for (std::size_t i = 0; i < tab.viewer().waveLanes.size(); ++i) {
                EXPECT_TRUE(showsExactly(tab.lane(i), end)) << width << ", lane " << i;
            }
            EXPECT_TRUE(tab.sameZoomEverywhere());
        }
    }
}

TEST(LogTab, AViewOfTheWholeLogFitsItsValuesToTheRangeFoundWhenItsWavesWereMade) {
    // 5 to 15 over 10 s, with one infinite sample: a scan of the samples in sight would find no finite range and fit
    // 0 to 1; the range found when the wave was made is the finite one. A fit to the data may end a fraction of a
    // pixel inside either end: the whole recording is still in sight.
    const auto spiky = [] {
        return makeLog({{"spiky", [](double t) { return t > 0.495 && t < 0.505 ? HUGE_VAL : 5.0 + t; }}}, 1001, 0.01);
    };
    for (const int width : {700, 1333}) {
        for (const double shift : {0.0, 0.3, -0.3}) {
            Tab tab(spiky(), QSize(width, 500));
            WaveLane& lane = tab.lane(0);
            // The view moved by a share of a screen pixel, and its values fitted again.
            lane.view->translate(-shift / lane.view->transform().m11(), 0.0);
            lane.fitY();
            const QRect area = lane.view->viewport()->rect();
            const auto& axis = *lane.waves.front()->yAxis;
            const double top = axis.toValue(lane.view->mapToScene(area.topLeft()).y());
            const double bottom = axis.toValue(lane.view->mapToScene(area.bottomLeft()).y());
            EXPECT_LT(std::max(top, bottom), 20.0) << width << ", " << shift;
            EXPECT_GT(std::max(top, bottom), 15.0) << width << ", " << shift;
            EXPECT_LT(std::min(top, bottom), 5.0) << width << ", " << shift;
            EXPECT_GT(std::min(top, bottom), 0.0) << width << ", " << shift;
        }
    }
}

TEST(LogTab, ItsWavesAreMadeInTheBackgroundWhileTheWindowStaysLiveAndDrawAsThoseMadeAtOnce) {
    // Four signals of 200,000 samples.
    auto log = makeLog({{"ramp", [](double t) { return t; }},
                        {"sine", [](double t) { return std::sin(7.0 * t); }},
                        {"square", [](double t) { return std::fmod(t, 2.0) < 1.0 ? 1.0 : -1.0; }},
                        {"chirp", [](double t) { return std::sin(t * t); }}},
                       200000, 1e-4);
    ASSERT_TRUE(log);
    Log& logRef = *log;
    // The tab area, on screen before the tab is made.
    QWidget area;
    auto* areaLayout = new QVBoxLayout(&area);
    area.resize(1000, 500);
    area.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&area));
    ASSERT_TRUE(window_ticks::waitForPicture(area));

    ostrel_test::ScriptedAccessoryBuilder builder;
    auto dto = std::make_unique<ResourceDTO>(std::shared_ptr<Resource>(std::move(log)));
    // The longest the window did not answer while the tab opened. Frames and lanes take their hundredths of a second;
    // a freeze (the waves made on this thread, a worker holding what the window waits for) takes seconds.
    const window_ticks::WindowTicks ticks;
    QtLogTab tab(nullptr, &ostrel_test::lightTheme(), std::move(dto), &builder);
    // Made, the tab shows its loading page at the first step; the workers go on.
    ASSERT_FALSE(tab.isReady());
    EXPECT_EQ(tab.view->currentWidget(), tab.loadingPage.data());
    EXPECT_EQ(tab.loadingPage->stepLabel->text().toStdString().rfind("Building the levels of detail: ", 0), 0u)
        << tab.loadingPage->stepLabel->text().toStdString();
    // The steps as the page painted them.
    std::vector<std::string> steps;
    PaintWatch painted(tab.loadingPage->stepLabel, [&] {
        const std::string step = tab.loadingPage->stepLabel->text().toStdString();
        if (steps.empty() || steps.back().substr(0, 8) != step.substr(0, 8)) {
            steps.push_back(step);
        }
    });
    areaLayout->addWidget(static_cast<QWidget*>(tab.getShowable()));
    tab.loaded();
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return tab.isReady() && tab.viewer->fittedWidth == tab.viewer->timeLane.getViewWidth(); }, 60000));
    const std::chrono::milliseconds longestGap = ticks.longestGap();
    // The window answered all through the open: no freeze, however busy the machine (the bound is about freezes,
    // not speed); the page named the steps it went through.
    EXPECT_LT(longestGap, std::chrono::milliseconds(3000))
        << "the window did not answer for " << longestGap.count() << " ms";
    ASSERT_FALSE(steps.empty());
    EXPECT_EQ(steps.back().rfind("Drawing the waves: ", 0), 0u) << steps.back();
    EXPECT_EQ(tab.view->currentWidget(), tab.viewer->getShowable());
    ASSERT_EQ(tab.viewer->waveLanes.size(), 4u);

    // The same waves as a factory makes at once on this thread, and the same paths drawn for the view.
    QtWaveViewerFactory direct;
    direct.log = &logRef;
    direct.canvas = std::make_shared<wave_viewer::Canvas>(wave_viewer::Canvas{3840, 150});
    direct.setUpAxes();
    for (std::size_t i = 0; i < 4; ++i) {
        WaveLane& lane = *tab.viewer->waveLanes[i];
        const wave_viewer::ZoomableWave& shown = *lane.waves.front();
        const auto made = direct.createWave(logRef.signals[i]);
        ASSERT_TRUE(made);
        EXPECT_EQ(shown.yAxis->min, made->yAxis->min);
        EXPECT_EQ(shown.yAxis->max, made->yAxis->max);
        EXPECT_EQ(shown.yAxis->scale, made->yAxis->scale);
        ASSERT_EQ(shown.levels.size(), made->levels.size()) << i;
        for (std::size_t l = 0; l < shown.levels.size(); ++l) {
            const wave_viewer::Level& a = shown.levels[l];
            const wave_viewer::Level& b = made->levels[l];
            EXPECT_EQ(a.sampleCount, b.sampleCount);
            EXPECT_EQ(a.chunks, b.chunks);
            for (std::size_t p = 0; p < a.sampleCount; p += 97) {
                ASSERT_EQ(a.sampleIndex(p), b.sampleIndex(p)) << "signal " << i << ", level " << l;
            }
        }
        made->refresh(lane.getZoom(), lane.getXFromViewPort(0.5 * lane.getViewWidth()), lane.getViewWidth());
        EXPECT_EQ(shown.centralItem->path(), made->centralItem->path()) << i;
        EXPECT_EQ(shown.leftItem->path(), made->leftItem->path()) << i;
        EXPECT_EQ(shown.rightItem->path(), made->rightItem->path()) << i;
    }
}

TEST(LogTab, LogsWithoutSignalsOrWithOneSampleShowAndTakeTheWheel) {
    for (std::size_t samples : {std::size_t{0}, std::size_t{1}}) {
        auto log = samples == 0 ? std::make_unique<Log>() : makeLog({{"lonely", [](double) { return 1.0; }}}, 1, 0.1);
        ASSERT_TRUE(log);
        Tab tab(std::move(log));
        const int before = tab.viewer().timeLane.getZoomIndex();
        tab.wheel(+1, 0.0);
        EXPECT_EQ(tab.viewer().timeLane.getZoomIndex(), before);
        tab.wheel(-1, 0.0);
        tab.tab->loaded();
        tab.move(tab.viewer().timeLane, 0.0);
        tab.viewer().cursorController.toggleMeasurements();
        EXPECT_TRUE(tab.sameZoomEverywhere());
    }
}

TEST(LogTab, TheStudioBuilderMakesItForLogs) {
    // The builder's own test covers the other kinds; here the log tab is what a log opens.
    Tab tab(threeLaneLog());
    EXPECT_NE(tab.widget(), nullptr);
    EXPECT_EQ(tab.laneNamesOnScreen(), (std::vector<std::string>{"ramp", "level", "wave"}));
}

TEST(WaveViewer, ZoomStaysBetweenTheWholeLogAndTenSamplesOnEveryLane) {
    // Samples every 10 ms over 10 s.
    Tab tab(threeLaneLog());
    QtWaveViewer& viewer = tab.viewer();
    const int fitted = viewer.timeLane.getZoomIndex();

    // In, a notch at a time, until the wheel no longer zooms: the view then spans ten sampling intervals (0.1 s) or
    // up to one zoom step (1.3) less, the last step being taken from just above the limit.
    int steps = 0;
    for (int before = -1; before != viewer.timeLane.getZoomIndex() && steps < 100; ++steps) {
        before = viewer.timeLane.getZoomIndex();
        tab.turnWheel(tab.lane(1), +1);
        ASSERT_TRUE(tab.sameZoomEverywhere());
    }
    ASSERT_LT(steps, 100);
    EXPECT_LE(tab.shownSpan(), 0.1);
    EXPECT_GT(tab.shownSpan(), 0.1 / 1.3);

    // Out, a notch at a time, while the view spans less than the whole log and a tenth (11 s); the notch from there
    // fits the log again instead of zooming further.
    double spanBeforeRefit = 0.0;
    steps = 0;
    for (int before = viewer.timeLane.getZoomIndex() + 1; viewer.timeLane.getZoomIndex() < before && steps < 100;
         ++steps) {
        before = viewer.timeLane.getZoomIndex();
        spanBeforeRefit = tab.shownSpan();
        tab.turnWheel(tab.lane(0), -1);
        ASSERT_TRUE(tab.sameZoomEverywhere());
    }
    ASSERT_LT(steps, 100);
    EXPECT_GE(spanBeforeRefit, 11.0);
    EXPECT_LT(spanBeforeRefit, 11.0 * 1.3);
    EXPECT_TRUE(showsFitOf(viewer.timeLane, 10.0));
    EXPECT_GE(viewer.timeLane.getZoomIndex(), fitted - 1);
    EXPECT_LE(viewer.timeLane.getZoomIndex(), fitted);
    const int refitted = viewer.timeLane.getZoomIndex();
    tab.wheel(0, 5.0);
    EXPECT_EQ(viewer.timeLane.getZoomIndex(), refitted);
}

TEST(WaveViewer, AFitMovesTheZoomByWholeStepsTruncatedTowardZero) {
    // One second of time is one pixel at zoom 1; the data run from 0 to 100 s, so the fit shows [0, 110].
    auto axis = std::make_shared<wave_viewer::AxisAdapter>();
    axis->dataMin = 0.0;
    axis->dataMax = 100.0;
    ostrel_test::ScriptedAccessoryBuilder builder;
    QtWaveViewer viewer(&ostrel_test::lightTheme(), axis, &builder);
    // The viewer deletes its root widget.
    QWidget* root = static_cast<QWidget*>(viewer.getShowable());
    root->resize(1200, 300);
    root->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(root));
    wave_viewer::TimeLane& time = viewer.timeLane;
    // A view 1000 pixels wide: 1000 / 110 = 9.09 = 1.3 to the power 8.41.
    root->resize(root->width() + 1000 - static_cast<int>(time.getViewWidth()), 300);
    ASSERT_TRUE(QTest::qWaitFor([&] { return time.getViewWidth() == 1000.0; }));

    struct Case {
        int from;
        int fitted;
    };
    // From index 20 the fit is 11.59 steps out, truncated to 11; from 10, 1.59 steps out, truncated to 1.
    for (const Case& c : std::vector<Case>{{0, 8}, {-20, 8}, {8, 8}, {9, 9}, {10, 9}, {20, 9}}) {
        time.setZoomIndex(c.from, 0);
        ASSERT_EQ(time.getZoomIndex(), c.from);
        viewer.fitX();
        EXPECT_EQ(time.getZoomIndex(), c.fitted) << "from " << c.from;
    }
}

TEST(WaveViewer, AtTheDeepestZoomWavesAreDrawnCloseToTheViewAndReadTheirSamples) {
    ToolkitWarnings warnings;
    // 20 s sampled every millisecond: chunks of 10 s, which span a million pixels at the deepest zoom.
    Tab tab(makeLog({{"ramp", [](double t) { return t; }}, {"wave", [](double t) { return std::sin(3.0 * t); }}}, 20001,
                    0.001));
    QtWaveViewer& viewer = tab.viewer();
    QWidget* viewport = tab.lane(0).view->viewport();
    const QPointF at(0.37 * viewport->width(), 0.5 * viewport->height());
    int steps = 0;
    while (viewer.maxZoom() > viewer.timeLane.getZoom() && steps < 100) {
        QWheelEvent wheel(at, viewport->mapToGlobal(at), QPoint(), QPoint(0, 120), Qt::NoButton, Qt::NoModifier,
                          Qt::NoScrollPhase, false);
        QApplication::sendEvent(viewport, &wheel);
        paintLanes(viewer);
        ++steps;
    }
    ASSERT_LT(steps, 100);
    ASSERT_TRUE(tab.sameZoomEverywhere());

    const auto check = [&](const char* when) {
        for (const auto& lane : viewer.waveLanes) {
            const double width = lane->getViewWidth();
            const double centre = lane->getXFromViewPort(0.5 * width);
            ASSERT_GT(centre, 0.0) << when;
            ASSERT_LT(centre, 20.0) << when;
            const DrawnWave drawn = drawnWave(*lane);
            // Lines run in from beyond both edges, and no further out than a few view widths.
            EXPECT_LE(drawn.box.left(), 0.0) << when;
            EXPECT_GE(drawn.box.right(), width) << when;
            EXPECT_GE(drawn.box.left(), -5.0 * width - 1.0) << when;
            EXPECT_LE(drawn.box.right(), 6.0 * width + 1.0) << when;
            EXPECT_LT(std::abs(drawn.box.top()), 32767.0) << when;
            EXPECT_LT(std::abs(drawn.box.bottom()), 32767.0) << when;
            const double expected = lane->waves.front()->name == "ramp" ? centre : std::sin(3.0 * centre);
            EXPECT_NEAR(drawn.valueAt(*lane, 0.5 * width), expected, 1e-4) << when << ", " << lane->waves.front()->name;
        }
    };
    check("at the deepest zoom");
    // A wider view still has its waves to both edges.
    tab.widget()->resize(tab.widget()->width() * 2, tab.widget()->height());
    QCoreApplication::processEvents();
    ASSERT_GT(viewport->width(), 1.5 * viewport->height());
    paintLanes(viewer);
    check("in a wider view");

    std::string painterWarnings;
    for (const std::string& warning : ToolkitWarnings::caught()) {
        if (warning.find("Painter") != std::string::npos) {
            painterWarnings += warning + "\n";
        }
    }
    EXPECT_EQ(painterWarnings, "");
}

TEST(Cursors, TheExploreCursorSnapsAndHintsOnTheLaneUnderTheMouseOnly) {
    Tab tab(threeLaneLog());
    CursorController& c = tab.cursors();
    tab.move(tab.lane(2), 3.004); // snaps to the sample at 3.00
    auto* onRamp = dynamic_cast<wave_viewer::HintedLaneCursor*>(c.cursor(&tab.lane(0), CursorController::Explore));
    auto* onWave = dynamic_cast<wave_viewer::HintedLaneCursor*>(c.cursor(&tab.lane(2), CursorController::Explore));
    ASSERT_NE(onRamp, nullptr);
    ASSERT_NE(onWave, nullptr);
    EXPECT_NEAR(c.cursor(&tab.viewer().timeLane, CursorController::Explore)->getX(), 3.0, 1e-9);
    EXPECT_NEAR(onRamp->getX(), 3.0, 1e-9);
    EXPECT_TRUE(onRamp->group->isVisible());
    EXPECT_FALSE(onRamp->hintGroup->isVisible());
    EXPECT_TRUE(onWave->hintGroup->isVisible());
    std::ostringstream expected;
    expected << std::fixed << std::setprecision(4) << std::sin(3.0) << " ";
    EXPECT_EQ(onWave->hintText->toPlainText().toStdString(), expected.str());

    // Over the time lane: no hint anywhere, held to the data.
    tab.move(tab.viewer().timeLane, 42.0);
    EXPECT_NEAR(onWave->getX(), 10.0, 1e-9);
    EXPECT_FALSE(onWave->hintGroup->isVisible());

    // Leaving a lane hides the cursor on every lane.
    tab.lane(1).Subject<wave_viewer::LaneLeaveEvent>::notify({&tab.lane(1)});
    EXPECT_FALSE(onRamp->group->isVisible());
    EXPECT_FALSE(c.cursor(&tab.viewer().timeLane, CursorController::Explore)->getShowable() == nullptr);
}

TEST(Cursors, OverAnInfiniteSampleTheHintStaysInSightAtTheEdgeItsSpikeRunsTo) {
    // 5 + t over 10 s, with plus infinity at 3 s on one lane and minus infinity at 7 s on the other.
    Tab tab(makeLog({{"up", [](double t) { return std::abs(t - 3.0) < 0.005 ? HUGE_VAL : 5.0 + t; }},
                     {"down", [](double t) { return std::abs(t - 7.0) < 0.005 ? -HUGE_VAL : 5.0 + t; }}},
                    1001, 0.01));
    CursorController& c = tab.cursors();
    struct Case {
        std::size_t lane;
        double time;
        bool top; // where the hint waits
    };
    for (const Case& at : {Case{0, 3.0, true}, Case{1, 7.0, false}}) {
        WaveLane& lane = tab.lane(at.lane);
        QWidget* viewport = lane.view->viewport();
        // The mouse over the infinite sample, on the real view, zoomed in a few notches about it: samples a few pixels
        // apart, so that the cursor snaps to it.
        const auto columnOf = [&](double time) {
            const double left = lane.getXFromViewPort(0.0);
            const double right = lane.getXFromViewPort(lane.getViewWidth());
            return (time - left) / (right - left) * viewport->width();
        };
        mouse_input::turnWheel(viewport, QPointF(columnOf(at.time), 0.5 * viewport->height()), 6);
        const QPointF over(columnOf(at.time), 0.5 * viewport->height());
        mouse_input::move(viewport, Qt::NoButton, viewport->mapToGlobal(over));
        auto* hinted = dynamic_cast<wave_viewer::HintedLaneCursor*>(c.cursor(&lane, CursorController::Explore));
        ASSERT_NE(hinted, nullptr);
        ASSERT_TRUE(
            QTest::qWaitFor([&] { return hinted->hintText->toPlainText().startsWith(at.top ? "inf" : "-inf"); }, 30000))
            << hinted->hintText->toPlainText().toStdString();
        EXPECT_NEAR(hinted->getX(), at.time, 1e-9);
        EXPECT_TRUE(hinted->group->isVisible());
        EXPECT_TRUE(hinted->hintGroup->isVisible());
        // The hint's box on the view, in its upper or lower quarter.
        const QRectF box =
            hinted->hintBox->deviceTransform(lane.view->viewportTransform()).mapRect(hinted->hintBox->boundingRect());
        const QRectF area = viewport->rect();
        EXPECT_TRUE(area.contains(box)) << box.top() << " to " << box.bottom() << " in a view " << area.height()
                                        << " high";
        if (at.top) {
            EXPECT_LT(box.bottom(), 0.25 * area.height());
        } else {
            EXPECT_GT(box.top(), 0.75 * area.height());
        }
        mouse_input::turnWheel(viewport, over, -6);
    }
}

TEST(Cursors, FlagsArePickedUpMovedWithinBoundsAndMeasure) {
    Tab tab(threeLaneLog());
    CursorController& c = tab.cursors();
    QtWaveViewer& viewer = tab.viewer();
    // Measurements start off.
    EXPECT_FALSE(c.measurementsOn);
    EXPECT_FALSE(c.flag(CursorController::LeftFlag)->group->isVisible());
    EXPECT_EQ(viewer.timeLane.control.measurementButton->getIcon(), "flags_white");

    viewer.timeLane.Subject<wave_viewer::MeasurementButtonPressEvent>::notify({});
    ASSERT_TRUE(c.measurementsOn);
    EXPECT_EQ(viewer.timeLane.control.measurementButton->getIcon(), "flags_blue");
    const double width = viewer.timeLane.getViewWidth();
    EXPECT_DOUBLE_EQ(c.flag(CursorController::LeftFlag)->getX(),
                     viewer.timeLane.getXFromViewPort(static_cast<int>(width / 3)));
    EXPECT_TRUE(tab.lane(0).control.y0Label->isVisibleTo(tab.widget()));

    // Exact labels: flags at 1 s and 2.25 s.
    c.setCursor(CursorController::LeftFlag, 1.0);
    c.setCursor(CursorController::RightFlag, 2.25);
    c.updateMeasurements();
    EXPECT_EQ(deltaTimeText(viewer), "Δt: 1s250ms");
    // The panel makes room for the whole text.
    c.setCursor(CursorController::RightFlag, 8.123456789);
    c.updateMeasurements();
    auto* timeButton = dynamic_cast<QtTextButtonWidget*>(viewer.timeLane.control.deltaTimeButton.get());
    EXPECT_GE(timeButton->label->width(), timeButton->label->sizeHint().width());
    c.setCursor(CursorController::RightFlag, 2.25);
    c.updateMeasurements();
    EXPECT_EQ(labelText(tab.lane(0).control.y0Label), "y0:   1.0000");
    EXPECT_EQ(labelText(tab.lane(0).control.y1Label), "y1:   2.2500");
    EXPECT_EQ(labelText(tab.lane(0).control.deltaYLabel), "Δy:   1.2500");
    EXPECT_EQ(labelText(tab.lane(1).control.deltaYLabel), "Δy:   0.0000");

    // The state machine, driven by flag clicks, lane clicks and the switch.
    struct Step {
        std::function<void()> act;
        int held;
    };
    auto* left = c.flag(CursorController::LeftFlag);
    auto* right = c.flag(CursorController::RightFlag);
    const auto laneClick = [&] { tab.lane(1).Subject<wave_viewer::LaneClickEvent>::notify({&tab.lane(1)}); };
    const std::vector<Step> steps = {{[&] { left->group->callback(); }, 1},  {[&] { left->group->callback(); }, 0},
                                     {[&] { right->group->callback(); }, 2}, {[&] { left->group->callback(); }, 1},
                                     {[&] { right->group->callback(); }, 2}, {[&] { right->group->callback(); }, 0},
                                     {[&] { left->group->callback(); }, 1},  {laneClick, 0},
                                     {[&] { right->group->callback(); }, 2}, {laneClick, 0}};
    for (std::size_t i = 0; i < steps.size(); ++i) {
        steps[i].act();
        EXPECT_EQ(c.heldFlag, steps[i].held) << "step " << i;
        const QColor held = wave_viewer::theme::colour(&ostrel_test::lightTheme(), "highlight_background");
        EXPECT_EQ(left->box->brush().color() == held, steps[i].held == 1) << "step " << i;
        EXPECT_EQ(right->box->brush().color() == held, steps[i].held == 2) << "step " << i;
    }

    // A carried left flag stops at the right flag and at the start of the data; it snaps to samples within.
    left->group->callback();
    tab.move(tab.lane(0), 7.0);
    EXPECT_DOUBLE_EQ(left->getX(), 2.25);
    tab.move(tab.lane(0), -3.0);
    EXPECT_DOUBLE_EQ(left->getX(), 0.0);
    tab.move(tab.lane(0), 0.504);
    EXPECT_NEAR(left->getX(), 0.5, 1e-12);
    EXPECT_EQ(labelText(tab.lane(0).control.y0Label), "y0:   0.5000");
    EXPECT_EQ(deltaTimeText(viewer), "Δt: 1s750ms");
    // Times reach the cursors at full precision: far into a long log a sample is still told from its neighbour.
    EXPECT_EQ(c.cursor(&tab.lane(2), CursorController::LeftFlag)->getX(), left->getX());

    // Dropping it by clicking it again brings the explore cursor back at time 0.
    left->group->callback();
    EXPECT_EQ(c.heldFlag, 0);
    EXPECT_DOUBLE_EQ(c.cursor(&tab.lane(1), CursorController::Explore)->getX(), 0.0);
    EXPECT_TRUE(
        static_cast<QGraphicsItem*>(c.cursor(&tab.lane(1), CursorController::Explore)->getShowable())->isVisible());

    // A carried right flag stops at the left flag and at the end of the data.
    right->group->callback();
    tab.move(tab.lane(2), 0.1);
    EXPECT_NEAR(right->getX(), 0.5, 1e-12);
    tab.move(tab.lane(2), 99.0);
    EXPECT_NEAR(right->getX(), 10.0, 1e-12);

    // Switching off hides the flags, the time and the values, and drops the flag.
    viewer.timeLane.Subject<wave_viewer::MeasurementButtonPressEvent>::notify({});
    EXPECT_EQ(c.heldFlag, 0);
    EXPECT_FALSE(left->group->isVisible());
    EXPECT_FALSE(static_cast<QWidget*>(viewer.timeLane.control.deltaTimeButton->getShowable())->isVisible());
    EXPECT_FALSE(tab.lane(2).control.deltaYLabel->isVisible());
}

TEST(Cursors, TimesKeepDoublePrecisionFarIntoALog) {
    // 10^5 s in steps of 1 ms: single precision could not tell neighbouring samples apart.
    auto log = makeLog({{"ramp", [](double t) { return t; }}}, 3, 1e5 / 2);
    Tab tab(std::move(log));
    CursorController& c = tab.cursors();
    c.setCursor(CursorController::LeftFlag, 99999.999);
    c.setCursor(CursorController::RightFlag, 100000.0);
    EXPECT_NEAR(c.flag(CursorController::RightFlag)->getX() - c.flag(CursorController::LeftFlag)->getX(), 0.001, 1e-9);
}

TEST(WaveViewer, LanesAreShownAndHiddenByMenuAndWindowInTheOrderTheyWereAdded) {
    // Tall enough for empty space below the lanes.
    Tab tab(threeLaneLog(), QSize(1000, 900));
    QtWaveViewer& viewer = tab.viewer();
    // Through the window, as the window system delivers it: a right press there also asks for a context menu.
    const auto rightClick = [&tab](QWidget* widget, QPoint at) {
        QWidget* top = tab.widget()->window();
        QTest::mouseClick(top->windowHandle(), Qt::RightButton, Qt::NoModifier, widget->mapTo(top, at));
        QCoreApplication::processEvents();
    };
    const auto leftClick = [](QWidget* widget) {
        QTest::mouseClick(widget, Qt::LeftButton);
        QCoreApplication::processEvents();
    };
    const auto panelOf = [&tab](std::size_t lane) {
        return static_cast<QWidget*>(tab.lane(lane).control.getShowable());
    };
    // A right click on a lane's panel: the entry of the lane's menu that it opened, run as the user picks it.
    const auto fromLaneMenu = [&](std::size_t lane, const std::string& label) {
        const std::size_t before = tab.builder.menus.size();
        rightClick(panelOf(lane), QPoint(panelOf(lane)->width() / 2, panelOf(lane)->height() / 2));
        for (std::size_t m = before; m < tab.builder.menus.size(); ++m) {
            std::vector<std::string> labels;
            for (const ContextMenuItem& item : tab.builder.menus[m].items) {
                labels.push_back(item.label);
            }
            if (labels == std::vector<std::string>{"Edit", "Hide", "Show/Hide"}) {
                for (const ContextMenuItem& item : tab.builder.menus[m].items) {
                    if (item.label == label) {
                        item.action();
                        return true;
                    }
                }
            }
        }
        return false;
    };

    // On empty viewer space (below the last lane) only "Show/Hide"; on a lane's panel "Edit", "Hide", "Show/Hide".
    QWidget* root = tab.widget();
    QWidget* below = viewer.trailingWidget;
    ASSERT_GT(below->height(), 0);
    rightClick(below, below->rect().center());
    ASSERT_EQ(tab.builder.menus.size(), 1u);
    EXPECT_EQ(tab.builder.lastMenuLabels(), (std::vector<std::string>{"Show/Hide"}));
    ASSERT_TRUE(fromLaneMenu(1, "Hide"));
    EXPECT_TRUE(tab.lane(1).hidden);
    EXPECT_FALSE(tab.lane(1).widget->isVisibleTo(root));
    // While it is hidden the view is fitted again and zoomed.
    tab.tab->loaded();
    tab.wheel(+1, 4.0);

    // Reordered lanes are still listed in the order they were added.
    QVBoxLayout* layout = viewer.lanesLayout;
    layout->removeWidget(tab.lane(2).widget);
    layout->insertWidget(0, tab.lane(2).widget);
    QCoreApplication::processEvents();
    ASSERT_TRUE(fromLaneMenu(0, "Show/Hide"));
    QPointer<WaveViewConfigWindow> window = viewer.viewConfigWindow;
    ASSERT_TRUE(window);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    ASSERT_EQ(window->checks.size(), 3u);
    EXPECT_EQ(window->dto.entries[0].name, "ramp");
    EXPECT_EQ(window->dto.entries[1].name, "level");
    EXPECT_FALSE(window->checks[1]->isOn);
    EXPECT_TRUE(window->checks[2]->isOn);
    EXPECT_FALSE(window->allCheck->isOn);

    // Tick the hidden one, untick another, apply: each a click.
    leftClick(window->checks[1]->switchButton->label);
    leftClick(window->checks[0]->switchButton->label);
    EXPECT_TRUE(window->checks[1]->isOn);
    EXPECT_FALSE(window->checks[0]->isOn);
    leftClick(window->applyButton->label);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(window);
    EXPECT_FALSE(tab.lane(1).hidden);
    EXPECT_TRUE(tab.lane(1).widget->isVisibleTo(root));
    // Shown again, it is on the time lane's zoom and centre, its constant 2 in the middle of its height.
    wave_viewer::TimeLane& time = viewer.timeLane;
    WaveLane& shownAgain = tab.lane(1);
    const double pixel = tab.shownSpan() / time.getViewWidth();
    EXPECT_NEAR(shownAgain.getXFromViewPort(0.0), time.getXFromViewPort(0.0), 2.0 * pixel);
    EXPECT_NEAR(shownAgain.getXFromViewPort(shownAgain.getViewWidth()), time.getXFromViewPort(time.getViewWidth()),
                2.0 * pixel);
    EXPECT_TRUE(tab.sameZoomEverywhere());
    const QRect area = shownAgain.view->viewport()->rect();
    const auto& axis = *shownAgain.waves.front()->yAxis;
    EXPECT_NEAR(axis.toValue(shownAgain.view->mapToScene(area.center()).y()), 2.0, 0.1);
    EXPECT_TRUE(tab.lane(0).hidden);
    EXPECT_FALSE(tab.lane(0).widget->isVisibleTo(root));
    EXPECT_EQ(tab.laneNamesOnScreen(), (std::vector<std::string>{"wave", "ramp", "level"}));
}

TEST(ViewConfigWindow, AllSwitchesEveryItemAndApplyReportsInTheGivenOrder) {
    struct Case {
        std::vector<bool> shown;
        bool all;
    };
    for (const Case& item : std::vector<Case>{{{}, true}, {{true, false, true}, false}, {{true, true}, true}}) {
        WaveViewConfigWindowDTO dto;
        for (std::size_t i = 0; i < item.shown.size(); ++i) {
            dto.entries.push_back({i == 1 ? "a" : "a", item.shown[i]});
        }
        auto* window = new WaveViewConfigWindow(&ostrel_test::lightTheme(), dto);
        QPointer<WaveViewConfigWindow> guard = window;
        EXPECT_EQ(window->windowTitle(), "Show/hide signals");
        EXPECT_EQ(window->allCheck->isOn, item.all);
        std::vector<WaveViewConfigWindowDTO> reported;
        window->resultCallback = [&](WaveViewConfigWindowDTO result) { reported.push_back(result); };
        window->show();
        if (!item.shown.empty()) {
            // An item switch changes only itself.
            window->checks[0]->switchButton->leftPressCallback();
            EXPECT_EQ(window->checks[0]->isOn, !item.shown[0]);
            EXPECT_EQ(window->allCheck->isOn, item.all);
        }
        // "All" from off turns everything on; again, everything off.
        if (!window->allCheck->isOn) {
            window->allCheck->switchButton->leftPressCallback();
            for (const auto& check : window->checks) {
                EXPECT_TRUE(check->isOn);
            }
        }
        window->allCheck->switchButton->leftPressCallback();
        for (const auto& check : window->checks) {
            EXPECT_FALSE(check->isOn);
        }
        window->applyButton->leftPressCallback();
        ASSERT_EQ(reported.size(), 1u);
        ASSERT_EQ(reported[0].entries.size(), item.shown.size());
        for (const auto& entry : reported[0].entries) {
            EXPECT_EQ(entry.name, "a");
            EXPECT_FALSE(entry.shown);
        }
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_FALSE(guard);
    }
}

TEST(WaveViewer, DraggingALaneReordersOnlyTheScreen) {
    Tab tab(threeLaneLog(), QSize(1000, 700));
    QtWaveViewer& viewer = tab.viewer();
    QtDragLayoutController& drag = viewer.dragController;
    WaveLane& bottom = tab.lane(2);
    const auto middle = [](WaveLane& lane) { return lane.widget->mapToGlobal(QPoint(10, lane.widget->height() / 2)); };

    // Press and release without moving: nothing shown, nothing moved.
    drag.press(&bottom);
    ASSERT_TRUE(drag.floatingFrame);
    drag.release(&bottom);
    EXPECT_FALSE(drag.floatingFrame->isVisible());
    EXPECT_FALSE(bottom.placeholder->isVisible());
    EXPECT_EQ(tab.laneNamesOnScreen(), (std::vector<std::string>{"ramp", "level", "wave"}));

    // Dragging the bottom lane further down moves nothing.
    const QPoint start = middle(bottom);
    drag.press(&bottom);
    drag.drag(&bottom, start);
    EXPECT_TRUE(drag.floatingFrame->isVisible());
    EXPECT_TRUE(bottom.placeholder->isVisible());
    drag.drag(&bottom, start + QPoint(0, 300));
    EXPECT_EQ(tab.laneNamesOnScreen(), (std::vector<std::string>{"ramp", "level", "wave"}));

    // Up past both others in one motion: straight to the top.
    drag.drag(&bottom, middle(tab.lane(0)) - QPoint(0, 5));
    EXPECT_EQ(tab.laneNamesOnScreen(), (std::vector<std::string>{"wave", "ramp", "level"}));
    drag.release(&bottom);
    EXPECT_FALSE(bottom.placeholder->isVisible());
    QCoreApplication::processEvents();

    // Down: one place per move once the picture's bottom passes the next lane's middle.
    WaveLane& top = tab.lane(2);
    const QPoint from = middle(top);
    drag.press(&top);
    drag.drag(&top, from);
    const int laneHeight = tab.lane(0).widget->height();
    drag.drag(&top, from + QPoint(0, 2 * laneHeight));
    EXPECT_EQ(tab.laneNamesOnScreen(), (std::vector<std::string>{"ramp", "wave", "level"}));
    drag.drag(&top, from + QPoint(0, 2 * laneHeight + 1));
    EXPECT_EQ(tab.laneNamesOnScreen(), (std::vector<std::string>{"ramp", "level", "wave"}));
    drag.release(&top);

    // The lists keep the order of addition.
    EXPECT_EQ(viewer.waveLanes[0]->waves.front()->name, "ramp");
    EXPECT_EQ(viewer.cursorController.waveLanes[2], &tab.lane(2));
}

TEST(WaveViewer, WindowsOpenedFromItCloseWithItAndNeverReportToItsLanes) {
    auto tab = std::make_unique<Tab>(threeLaneLog());
    QtWaveViewer& viewer = tab->viewer();
    tab->lane(0).Subject<wave_viewer::WaveLaneRightPressEvent>::notify({&tab->lane(0)});
    ASSERT_TRUE(tab->builder.choose("Edit"));
    // A second colour window for the same lane replaces the first.
    tab->lane(0).Subject<wave_viewer::WaveLaneRightPressEvent>::notify({&tab->lane(0)});
    ASSERT_TRUE(tab->builder.choose("Edit"));
    viewer.contextMenu();
    ASSERT_TRUE(tab->builder.choose("Show/Hide"));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    std::vector<QPointer<QWidget>> windows;
    for (QWidget* top : QApplication::topLevelWidgets()) {
        if (qobject_cast<WaveLaneConfigWindow*>(top) != nullptr ||
            qobject_cast<WaveViewConfigWindow*>(top) != nullptr) {
            if (top->isVisible()) {
                windows.emplace_back(top);
            }
        }
    }
    EXPECT_EQ(windows.size(), 2u);
    tab.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    for (const auto& window : windows) {
        EXPECT_FALSE(window);
    }
}

TEST(WaveViewer, MovesWheelStepsAndPaintsWriteNothingAtTheDefaultThreshold) {
    Tab tab(threeLaneLog());
    // The studio's threshold.
    ostrel_test::LogCapture capture(ostrel::PEEK);
    tab.tab->viewer->cursorController.toggleMeasurements();
    tab.cursors().flag(CursorController::LeftFlag)->group->callback();
    const double flagBefore = tab.cursors().flag(CursorController::LeftFlag)->getX();
    const int zoomBefore = tab.viewer().timeLane.getZoomIndex();
    int deepest = zoomBefore;
    QWidget* viewport = tab.lane(1).view->viewport();
    for (int x : {100, 200, 300}) {
        QMouseEvent move(QEvent::MouseMove, QPointF(x, 20), viewport->mapToGlobal(QPointF(x, 20)), Qt::NoButton,
                         Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(viewport, &move);
    }
    for (int angle : {120, 120, 120, -120, -120, -120, -120, -120, -120}) {
        QWheelEvent wheel(QPointF(300, 20), viewport->mapToGlobal(QPointF(300, 20)), QPoint(), QPoint(0, angle),
                          Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(viewport, &wheel);
        deepest = std::max(deepest, tab.viewer().timeLane.getZoomIndex());
    }
    // The gestures did their work.
    EXPECT_NE(tab.cursors().flag(CursorController::LeftFlag)->getX(), flagBefore);
    EXPECT_EQ(deepest, zoomBefore + 3);
    viewport->repaint();
    tab.viewer().timeLane.view->viewport()->repaint();
    QCoreApplication::processEvents();
    EXPECT_EQ(capture.text(), "");
}
