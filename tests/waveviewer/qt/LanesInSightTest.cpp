// Include before any Qt header (see LogFixture.h).
#include "LogFixture.h"

#include "ExactColumns.h"
#include "MouseInput.h"
#include "ShownLogTab.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QEvent>
#include <QLabel>
#include <QPointer>
#include <QTest>
#include <QVBoxLayout>
#include <QWidget>

#include <cmath>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "waveviewer/qt/windows/WaveViewConfigWindow.h"
#include "widgets/qt/widgets/QtCheckWidget.h"
#include "widgets/qt/widgets/QtTextButtonWidget.h"

namespace {

using wave_viewer::WaveLane;

constexpr std::size_t kSignals = 12;

// Twelve signals of 40,000 noisy samples: more lanes than a window shows at once.
std::shared_ptr<Log> manyLaneLog() {
    auto log = waveviewer_test::makeLog(kSignals, 40000, 1e-4);
    for (std::size_t s = 0; s < kSignals; ++s) {
        std::vector<double> values(40000);
        unsigned noise = 77u + static_cast<unsigned>(s);
        for (std::size_t i = 0; i < values.size(); ++i) {
            noise = noise * 1103515245u + 12345u;
            values[i] = static_cast<double>(s) + std::sin(0.003 * static_cast<double>(i)) +
                        0.2 * (static_cast<double>((noise >> 16) & 0x7fff) / 32767.0);
        }
        log->signals[s].values = LogColumn(std::move(values));
    }
    return std::shared_ptr<Log>(std::move(log));
}

struct ManyLaneTab : waveviewer_test::ShownLogTab {
    explicit ManyLaneTab(std::shared_ptr<Log> shown) : ShownLogTab(shown, QSize(1000, 500)), log(std::move(shown)) {
        // The column takes its full height once the last lanes shown are laid out: until then they overlap.
        EXPECT_TRUE(QTest::qWaitFor(
            [this] {
                return lane(kSignals - 1).widget->y() >= static_cast<int>(kSignals - 1) * lane(0).widget->height();
            },
            30000));
    }
    QtWaveViewer& viewer() { return *tab->viewer; }
    WaveLane& lane(std::size_t i) { return *viewer().waveLanes.at(i); }
    // Notches of the wheel over the middle of the first lane in sight.
    void zoom(int notches) {
        for (const auto& shown : viewer().waveLanes) {
            if (viewer().inSight(*shown)) {
                QWidget* port = shown->view->viewport();
                mouse_input::turnWheel(port, QPointF(0.4 * port->width(), 0.5 * port->height()), notches);
                return;
            }
        }
        ADD_FAILURE() << "no lane in sight";
    }
    // The lane's menu entry, picked as the user picks it after a right press on its panel.
    bool fromLaneMenu(std::size_t i, const std::string& label) {
        lane(i).Subject<wave_viewer::WaveLaneRightPressEvent>::notify({&lane(i)});
        return builder.choose(label);
    }

    std::shared_ptr<Log> log;
};

// What a lane was at its first paint after `watch`: whether it was still behind, and its zoom.
class FirstPaint : public QObject {
public:
    FirstPaint(WaveLane& lane, QtWaveViewer& viewer) : lane_(lane), viewer_(viewer) {
        lane.view->viewport()->installEventFilter(this);
    }
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint && !seen) {
            seen = true;
            // Read from the lane's view, as it stands.
            stale = lane_.isStale();
            zoomIndex = lane_.view->zoomIndex;
            rulerZoomIndex = viewer_.timeLane.view->zoomIndex;
        }
        return false;
    }
    bool seen = false;
    bool stale = false;
    int zoomIndex = 0;
    int rulerZoomIndex = 0;

private:
    WaveLane& lane_;
    QtWaveViewer& viewer_;
};

// How the user brings a lane into sight.
struct Way {
    const char* name;
    std::size_t lane;
    // Before the zoom (the lane still in sight, for one hidden first).
    std::function<void(ManyLaneTab&)> before;
    std::function<void(ManyLaneTab&)> bringIn;
};

void scrollDownUntilInSight(ManyLaneTab& tab, std::size_t i) {
    QWidget* column = tab.viewer().scrollArea->viewport();
    for (int n = 0; n < 200 && !tab.viewer().inSight(tab.lane(i)); ++n) {
        // The wheel over the lanes' panels, as the scrolled column receives it from them.
        mouse_input::turnWheel(column, QPointF(4.0, 0.5 * column->height()), -1);
        QCoreApplication::processEvents();
    }
}

} // namespace

TEST(LanesOutOfSight, AreLeftAloneByWheelStepsAndDrawTheCurrentZoomExactlyInTheirFirstFrameInSight) {
    const std::vector<Way> ways = {
        {"scrolled to", kSignals - 1, nullptr, [](ManyLaneTab& tab) { scrollDownUntilInSight(tab, kSignals - 1); }},
        {"scrolled to after the window grew wider", kSignals - 1, nullptr,
         [](ManyLaneTab& tab) {
             tab.widget()->resize(tab.widget()->width() + 300, tab.widget()->height());
             QCoreApplication::processEvents();
             scrollDownUntilInSight(tab, kSignals - 1);
         }},
        {"the window made taller", 3, nullptr,
         [](ManyLaneTab& tab) { tab.widget()->resize(tab.widget()->width(), tab.widget()->height() + 300); }},
        {"the lanes above it hidden", kSignals - 1, nullptr,
         [](ManyLaneTab& tab) {
             for (std::size_t i = 0; i + 1 < kSignals; ++i) {
                 ASSERT_TRUE(tab.fromLaneMenu(i, "Hide"));
             }
         }},
        {"moved to the top of the column", kSignals - 1, nullptr,
         [](ManyLaneTab& tab) {
             QVBoxLayout* layout = tab.viewer().lanesLayout;
             layout->removeWidget(tab.lane(kSignals - 1).widget);
             layout->insertWidget(0, tab.lane(kSignals - 1).widget);
         }},
        {"hidden, then shown again", 0, [](ManyLaneTab& tab) { ASSERT_TRUE(tab.fromLaneMenu(0, "Hide")); },
         [](ManyLaneTab& tab) {
             ASSERT_TRUE(tab.fromLaneMenu(1, "Show/Hide"));
             QPointer<WaveViewConfigWindow> window = tab.viewer().viewConfigWindow;
             ASSERT_TRUE(window);
             QTest::mouseClick(window->checks[0]->switchButton->label, Qt::LeftButton);
             QTest::mouseClick(window->applyButton->label, Qt::LeftButton);
         }},
    };
    for (const Way& way : ways) {
        SCOPED_TRACE(way.name);
        ManyLaneTab tab(manyLaneLog());
        ASSERT_TRUE(tab.tab->isReady());
        WaveLane& lane = tab.lane(way.lane);
        if (way.before) {
            way.before(tab);
        }
        ASSERT_FALSE(tab.viewer().inSight(lane));
        // Read from the lane's view and wave, as they stand.
        const int zoomBefore = lane.view->zoomIndex;
        wave_viewer::TimeLane& ruler = tab.viewer().timeLane;
        const int rulerBefore = ruler.view->zoomIndex;
        const double windowBefore = lane.waves.front()->windowFrom();

        tab.zoom(+3);
        tab.zoom(-1);
        tab.zoom(+4);
        ASSERT_EQ(ruler.view->zoomIndex, rulerBefore + 6);
        // Out of sight, the steps left it as it was: not zoomed, its paths not made again.
        EXPECT_EQ(lane.view->zoomIndex, zoomBefore);
        EXPECT_EQ(lane.waves.front()->windowFrom(), windowBefore);
        EXPECT_TRUE(lane.isStale());

        FirstPaint first(lane, tab.viewer());
        way.bringIn(tab);
        ASSERT_TRUE(QTest::qWaitFor([&] { return first.seen; }, 30000));
        // Its first frame in sight is already on the ruler's zoom...
        EXPECT_FALSE(first.stale);
        EXPECT_EQ(first.zoomIndex, first.rulerZoomIndex);
        EXPECT_EQ(first.rulerZoomIndex, rulerBefore + 6);
        // ... and draws each column's samples' range.
        EXPECT_FALSE(lane.isStale());
        const std::optional<std::string> otherwise =
            waveviewer_test::columnsOtherwise(lane, tab.log->signals[way.lane]);
        EXPECT_FALSE(otherwise) << *otherwise;
    }
}

// Asking a lane out of sight where it stands changes nothing: a stale lane stays behind, its view and paths as they
// were, until it is asked to catch up, by name.
TEST(LanesOutOfSight, TellWhereTheyStandWithoutCatchingUpUntilAskedTo) {
    ManyLaneTab tab(manyLaneLog());
    ASSERT_TRUE(tab.tab->isReady());
    WaveLane& lane = tab.lane(kSignals - 1);
    ASSERT_FALSE(tab.viewer().inSight(lane));
    const int zoomBefore = lane.getZoomIndex();
    const double centreBefore = lane.getXFromViewPort(0.5 * lane.getViewWidth());
    const double windowBefore = lane.waves.front()->windowFrom();
    wave_viewer::TimeLane& ruler = tab.viewer().timeLane;
    const int rulerBefore = ruler.getZoomIndex();
    tab.zoom(+3);
    ASSERT_EQ(ruler.getZoomIndex(), rulerBefore + 3);
    ASSERT_TRUE(lane.isStale());

    EXPECT_EQ(lane.getZoomIndex(), zoomBefore);
    EXPECT_EQ(lane.getZoom(), lane.view->currentZoom);
    EXPECT_EQ(lane.getBaseZoom(), lane.view->baseZoom);
    EXPECT_GT(lane.getViewHeigh(), 0.0);
    EXPECT_EQ(lane.getXFromViewPort(0.5 * lane.getViewWidth()), centreBefore);
    EXPECT_TRUE(lane.isStale());
    EXPECT_EQ(lane.view->zoomIndex, zoomBefore);
    EXPECT_EQ(lane.waves.front()->windowFrom(), windowBefore);

    lane.catchUp();
    EXPECT_FALSE(lane.isStale());
    EXPECT_EQ(lane.getZoomIndex(), ruler.getZoomIndex());
    EXPECT_NE(lane.waves.front()->windowFrom(), windowBefore) << "its paths were not made again";
}

TEST(LanesInSight, PaintOnceForEachWheelStep) {
    ManyLaneTab tab(manyLaneLog());
    ASSERT_TRUE(tab.tab->isReady());
    QtWaveViewer& viewer = tab.viewer();
    struct Paints : QObject {
        std::map<QObject*, int> counts;
        bool eventFilter(QObject* watched, QEvent* event) override {
            counts[watched] += event->type() == QEvent::Paint ? 1 : 0;
            return false;
        }
    } paints;
    std::vector<QWidget*> ports{viewer.timeLane.view->viewport()};
    for (const auto& lane : viewer.waveLanes) {
        if (!lane->view->viewport()->visibleRegion().isEmpty()) {
            ports.push_back(lane->view->viewport());
        }
    }
    ASSERT_GE(ports.size(), 3u);
    for (QWidget* port : ports) {
        port->installEventFilter(&paints);
    }
    for (const int notches : {+1, +1, -1, +1}) {
        paints.counts.clear();
        tab.zoom(notches);
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                for (QWidget* port : ports) {
                    if (paints.counts[port] == 0) {
                        return false;
                    }
                }
                return true;
            },
            30000));
        // Whatever the step left for later runs now.
        for (int turn = 0; turn < 5; ++turn) {
            QCoreApplication::processEvents();
        }
        for (std::size_t i = 0; i < ports.size(); ++i) {
            EXPECT_EQ(paints.counts[ports[i]], 1) << (i == 0 ? "the ruler" : "lane " + std::to_string(i - 1));
        }
    }
}
