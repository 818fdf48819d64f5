// Include before any Qt header (see LogFixture.h).
#include "LogFixture.h"

#include "ExactColumns.h"
#include "MouseInput.h"
#include "ShownLogTab.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QEvent>
#include <QTest>
#include <QWidget>

#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;
using wave_viewer::WaveLane;

// Busy loops on every processor, as a build beside the studio keeps them busy.
class BusyLoops {
public:
    BusyLoops() {
        const unsigned count = std::max(2u, std::thread::hardware_concurrency());
        for (unsigned i = 0; i < count; ++i) {
            loops_.emplace_back([this] {
                unsigned long long spins = 0;
                while (!stop_.load(std::memory_order_relaxed)) {
                    ++spins;
                }
                spun_ += spins;
            });
        }
    }
    ~BusyLoops() {
        stop_ = true;
        for (std::thread& loop : loops_) {
            loop.join();
        }
    }

private:
    std::atomic<bool> stop_{false};
    std::atomic<unsigned long long> spun_{0};
    std::vector<std::thread> loops_;
};

// The viewer's step workers standing still in every lane they take, as a worker does that the busy machine leaves
// without a processor, or that waits in the system for a page or a lock, until let go (or, should the window wait for
// them, until long after the bound the test sets).
struct StillWorkers {
    std::mutex mutex;
    std::condition_variable changed;
    int held = 0;
    int ended = 0;
    bool letGo = false;

    void hold(QtWaveViewer& viewer) {
        viewer.stepFrames().onWorker = [this](const std::function<void()>& job) {
            {
                std::unique_lock<std::mutex> lock(mutex);
                ++held;
                changed.wait_for(lock, 40s, [this] { return letGo; });
            }
            job();
            const std::lock_guard<std::mutex> lock(mutex);
            ++ended;
        };
    }
    int heldSoFar() {
        const std::lock_guard<std::mutex> lock(mutex);
        return held;
    }
    bool allEnded() {
        const std::lock_guard<std::mutex> lock(mutex);
        return ended == held;
    }
    void release() {
        const std::lock_guard<std::mutex> lock(mutex);
        letGo = true;
        changed.notify_all();
    }
};

// The zoom index of each watched view at its last paint.
class PaintedZoom : public QObject {
public:
    void watch(QWidget* port, const QtWaveGraphicsView* view) {
        views_[port] = view;
        port->installEventFilter(this);
    }
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint) {
            const auto found = views_.find(watched);
            if (found != views_.end()) {
                zoom[watched] = found->second->zoomIndex;
            }
        }
        return false;
    }
    std::map<QObject*, int> zoom;

private:
    std::map<QObject*, const QtWaveGraphicsView*> views_;
};

// The process's threads looked at every millisecond: the lowest priority any of them had, as its niceness.
class PriorityWatch {
public:
    PriorityWatch() {
        watcher_ = std::thread([this] {
            while (!stop_.load()) {
                look();
                std::this_thread::sleep_for(1ms);
            }
        });
    }
    ~PriorityWatch() { stop(); }
    void stop() {
        stop_ = true;
        if (watcher_.joinable()) {
            watcher_.join();
        }
    }
    int highestNiceness() const { return highest_.load(); }

private:
    void look() {
        std::error_code error;
        for (const auto& task : std::filesystem::directory_iterator("/proc/self/task", error)) {
            std::ifstream stat(task.path() / "stat");
            std::string line;
            std::getline(stat, line);
            // The fields after the name, which may hold spaces: the state first, the niceness the 17th.
            const auto nameEnd = line.rfind(')');
            if (nameEnd == std::string::npos) {
                continue;
            }
            std::istringstream fields(line.substr(nameEnd + 1));
            std::string field;
            for (int k = 0; k < 17 && fields >> field; ++k) {
            }
            if (fields) {
                const int niceness = std::stoi(field);
                int seen = highest_.load();
                while (niceness > seen && !highest_.compare_exchange_weak(seen, niceness)) {
                }
            }
        }
    }

    std::atomic<bool> stop_{false};
    std::atomic<int> highest_{-20};
    std::thread watcher_;
};

// Eight signals of noisy values.
std::shared_ptr<Log> eightLaneLog() {
    constexpr std::size_t kSamples = 400000;
    auto log = waveviewer_test::makeLog(8, kSamples, 1e-5);
    for (std::size_t s = 0; s < 8; ++s) {
        std::vector<double> values(kSamples);
        unsigned noise = 5u + static_cast<unsigned>(s);
        for (std::size_t i = 0; i < kSamples; ++i) {
            noise = noise * 1103515245u + 12345u;
            values[i] = static_cast<double>(s) + std::sin(0.0004 * static_cast<double>(i)) +
                        0.3 * (static_cast<double>((noise >> 16) & 0x7fff) / 32767.0);
        }
        log->signals[s].values = LogColumn(std::move(values));
    }
    return std::shared_ptr<Log>(std::move(log));
}

} // namespace

// The first wheel steps after a log opens, on a machine that a build keeps busy: the workers that make the lanes'
// frames beside the window's thread stand still in the lanes they took. Each step is drawn at once all the same, every
// lane in sight exactly as the step asks: the window makes the lanes no worker took, and again those a worker stands
// still in. Let go later, the workers change nothing that is shown.
TEST(FirstWheelSteps, EachIsDrawnAtOnceWhileTheFrameWorkersStandStillOnABusyMachine) {
    const BusyLoops busy;
    std::shared_ptr<Log> log = eightLaneLog();
    waveviewer_test::ShownLogTab shown(log, QSize(1600, 1000));
    ASSERT_TRUE(shown.tab->isReady());
    QtWaveViewer& viewer = *shown.tab->viewer;
    StillWorkers workers;
    workers.hold(viewer);
    PaintedZoom painted;
    for (const auto& lane : viewer.waveLanes) {
        painted.watch(lane->view->viewport(), lane->view);
    }
    // The lanes whose view the window shows: one of which it shows only the edge has no view to paint.
    const auto inSight = [&viewer] {
        std::vector<std::size_t> shownLanes;
        for (std::size_t k = 0; k < viewer.waveLanes.size(); ++k) {
            if (!viewer.waveLanes[k]->view->viewport()->visibleRegion().isEmpty()) {
                shownLanes.push_back(k);
            }
        }
        return shownLanes;
    };
    ASSERT_GE(inSight().size(), 4u);
    QWidget* port = viewer.waveLanes[inSight().front()]->view->viewport();
    // Every lane in sight draws its samples' range in each column of its view at the time lane's zoom.
    const auto drawsEveryLaneRight = [&](const std::string& when) {
        for (const std::size_t k : inSight()) {
            WaveLane& lane = *viewer.waveLanes[k];
            EXPECT_EQ(lane.view->zoomIndex, viewer.timeLane.getZoomIndex()) << "lane " << k << ", " << when;
            if (const std::optional<std::string> wrong = waveviewer_test::columnsOtherwise(lane, log->signals[k])) {
                ADD_FAILURE() << "lane " << k << ", " << when << ": " << *wrong;
            }
        }
    };

    // In and out by turns, until a worker has taken a lane (the window may take all of them before a worker wakes)
    // and a few steps have come after that.
    int step = 0;
    int stepsAfterAHold = 0;
    while (stepsAfterAHold < 4 && step < 40) {
        const int notches = step % 4 < 2 ? +1 : -1;
        const std::string when = "step " + std::to_string(++step) + " (" + std::to_string(notches) + ")";
        painted.zoom.clear();
        const int zoomBefore = viewer.timeLane.getZoomIndex();
        const auto sent = std::chrono::steady_clock::now();
        mouse_input::turnWheel(port, QPointF(0.4 * port->width(), 0.5 * port->height()), notches);
        const int zoomAfter = viewer.timeLane.getZoomIndex();
        ASSERT_EQ(zoomAfter, zoomBefore + notches);
        // What the window shows once the step is handled, before a worker is let go.
        drawsEveryLaneRight(when);
        const bool drawn = QTest::qWaitFor(
            [&] {
                for (const std::size_t k : inSight()) {
                    const auto at = painted.zoom.find(viewer.waveLanes[k]->view->viewport());
                    if (at == painted.zoom.end() || at->second != zoomAfter) {
                        return false;
                    }
                }
                return true;
            },
            30000);
        const auto took = std::chrono::steady_clock::now() - sent;
        EXPECT_TRUE(drawn) << "a lane in sight was not painted at the zoom of " << when;
        EXPECT_LT(took, 10s) << when << " was painted only after "
                             << std::chrono::duration_cast<std::chrono::milliseconds>(took).count()
                             << " ms: the window waited for the workers that stood still";
        stepsAfterAHold += workers.heldSoFar() > 0 ? 1 : 0;
    }
    EXPECT_GT(workers.heldSoFar(), 0) << "no worker took a lane in " << step << " steps: nothing here stood still";

    // Let go, the workers end the lanes they stood still in; what they made is not shown over the later steps.
    workers.release();
    ASSERT_TRUE(QTest::qWaitFor([&workers] { return workers.allEnded(); }, 30000));
    QCoreApplication::processEvents();
    drawsEveryLaneRight("after the workers were let go");
}

// A log opens on a machine that a build keeps busy, and the first wheel steps come while its levels and what makes
// them quicker to zoom are still made beside the window. The threads that make them map and free memory, which takes
// the process's address-space lock that the window's own frames take as well: none runs below the window, where a
// busy machine would hold it back in the middle of such a call and the window with it. Each step is drawn.
TEST(FirstWheelSteps, EachIsDrawnWhileTheLevelsAreMadeAndNothingMakingThemRunsBelowTheWindow) {
    const BusyLoops busy;
    const int window = getpriority(PRIO_PROCESS, static_cast<id_t>(syscall(SYS_gettid)));
    PriorityWatch priorities;
    std::shared_ptr<Log> log = eightLaneLog();
    waveviewer_test::ShownLogTab shown(log, QSize(1600, 1000));
    ASSERT_TRUE(shown.tab->isReady());
    QtWaveViewer& viewer = *shown.tab->viewer;
    PaintedZoom painted;
    for (const auto& lane : viewer.waveLanes) {
        painted.watch(lane->view->viewport(), lane->view);
    }
    // The lanes the column shows, as it stands after a step.
    const auto lanesInSight = [&viewer] {
        std::vector<std::size_t> shownLanes;
        for (std::size_t k = 0; k < viewer.waveLanes.size(); ++k) {
            if (!viewer.waveLanes[k]->view->viewport()->visibleRegion().isEmpty()) {
                shownLanes.push_back(k);
            }
        }
        return shownLanes;
    };
    ASSERT_GE(lanesInSight().size(), 4u);
    QWidget* port = viewer.waveLanes[lanesInSight().front()]->view->viewport();
    for (int step = 1; step <= 4; ++step) {
        painted.zoom.clear();
        const int zoomBefore = viewer.timeLane.getZoomIndex();
        mouse_input::turnWheel(port, QPointF(0.4 * port->width(), 0.5 * port->height()), +1);
        const int zoomAfter = viewer.timeLane.getZoomIndex();
        ASSERT_EQ(zoomAfter, zoomBefore + 1) << "step " << step;
        // The column may settle after the step: the lanes in sight are those it shows then.
        const bool drawn = QTest::qWaitFor(
            [&] {
                for (const std::size_t k : lanesInSight()) {
                    const auto at = painted.zoom.find(viewer.waveLanes[k]->view->viewport());
                    if (at == painted.zoom.end() || at->second != zoomAfter) {
                        return false;
                    }
                }
                return true;
            },
            30000);
        const std::vector<std::size_t> inSight = lanesInSight();
        std::string paints;
        for (const std::size_t k : inSight) {
            const auto at = painted.zoom.find(viewer.waveLanes[k]->view->viewport());
            paints += " " + (at == painted.zoom.end() ? std::string("none") : std::to_string(at->second));
        }
        EXPECT_TRUE(drawn) << "a lane in sight was not painted at the zoom of step " << step << " (" << zoomAfter
                           << "), the lanes' last paints:" << paints;
        for (const std::size_t k : inSight) {
            if (const std::optional<std::string> wrong =
                    waveviewer_test::columnsOtherwise(*viewer.waveLanes[k], log->signals[k])) {
                ADD_FAILURE() << "lane " << k << ", step " << step << ": " << *wrong;
            }
        }
    }
    priorities.stop();
    EXPECT_EQ(priorities.highestNiceness(), window)
        << "a thread ran below the window's priority while the log's levels were made";
}
