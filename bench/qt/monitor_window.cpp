// What the user meets when a monitor with plots opens in the studio's window, and what an open monitor tab costs the
// log tab beside it. Each run is a fresh studio, started through the studio's own entry path (its main window, its
// toolkit settings, its explorer) over a project of a monitor of 8 plots and a recorded log of 8 signals of 10^6
// samples, whose rows in the explorer are clicked as the user clicks them:
//
//   bench_monitor_window --write DIR               writes the project and the studio's settings into DIR
//   bench_monitor_window --monitor DIR OUT         opens the monitor; writes to the file OUT
//                                                  "REPLACED OPENGL GL_THREADS OPEN_MS"
//   bench_monitor_window --wheel DIR MONITOR OUT   opens the log and, with MONITOR 1, the monitor, then the log's tab
//                                                  again (the monitor's stays open); turns the wheel 20 steps over
//                                                  the first lane, 10 in and 10 out; writes
//                                                  "CPU_S WALL_S REPLACED OPENGL GL_THREADS"
//
// REPLACED is 1 when the main window's native window (its X window) is another after the monitor opened than
// before: the toolkit replaces a top-level window when it must compose it through OpenGL, and the screen goes black
// while it does. OPENGL is 1 when the main window's surface is no longer a raster one: from then on every repaint of
// the window is composed through OpenGL. GL_THREADS counts the process's threads of Mesa's software rasteriser.
// OPEN_MS runs from the click on the monitor's row until its plots in sight have painted on the exposed window.
// CPU_S is the processor time of the whole process (Mesa's threads too) from the first wheel step until the last
// step's frame is on the display, WALL_S the time on the clock; each step is handed to the main window's native
// window as the window system's wheel reaches it, and must zoom every lane, which the run checks.
//
// The benchmarks run these as child processes and fail when the main window was replaced or composed through
// OpenGL. Run on a display (xvfb-run -a with QT_QPA_PLATFORM=xcb).
//
// aim BM_OpenMonitorInStudio: window replaced 0, OpenGL 0
// aim BM_LogWheelBesideMonitor: a monitor tab leaves the log tab's work as it was

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QApplication>
#include <QGraphicsView>
#include <QMainWindow>
#include <QTest>
#include <QTimer>
#include <QWheelEvent>
#include <QWindow>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <unordered_map>
#include <vector>

#include "app/NavigationService.h"
#include "dashboard/qt/PlotWidget.h"
#include "e2e/qt/StudioDriving.h"
#include "studio/qt/Builder.h"
#include "studio/qt/QtUIBuilder.h"
#include "studio/qt/StudioMain.h"
#include "tabs/qt/log/QtLogTab.h"
#include "tabs/qt/monitor/QtMonitorTab.h"
#include "widgets/qt/tree/QtTreeWidget.h"

#include "BenchFiles.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;

constexpr int kPlots = 8;
constexpr std::size_t kSignals = 8;
constexpr std::size_t kSamples = 1000000; // per signal: 10 s at 100 kHz
constexpr double kPeriod = 1e-5;
constexpr int kWheelSteps = 20;
constexpr int kStepTimeoutMs = 60000;
const std::vector<std::string> kMonitorRow{"root", "projects", "bench", "monitor", "m8"};
const std::vector<std::string> kLogRow{"root", "projects", "bench", "log", "rec"};

// The project "bench" under dir: a monitor of 8 plot cards, 4 by 2, and a log of 8 signals; and the studio's
// settings under dir/config, which list the project.
void writeProject(const fs::path& dir) {
    const fs::path project = dir / "bench";
    fs::create_directories(project / "monitor");
    fs::create_directories(project / "log");
    std::ofstream monitor(project / "monitor" / "m8.yml");
    monitor << "widgets:\n";
    for (int p = 0; p < kPlots; ++p) {
        monitor << "  - type_: Plot\n    x: " << 5 + 65 * (p % 4) << "\n    y: " << 5 + 45 * (p / 4)
                << "\n    attributes:\n      orient: 1.000000+0.000000j\n      Min/Max: \"-1.5/1.5\"\n      Name: plot"
                << p << "\n      Signal: signal" << p << "\n      TimeSpan: 10.0\n      dim_x: 60.000000\n"
                << "      dim_y: 40.000000\n";
    }
    bench::writeOslog(
        project / "log" / "rec.oslog", kSignals, kSamples,
        [](std::size_t i) { return static_cast<double>(i) * kPeriod; },
        [](std::size_t i, std::size_t k) {
            const double t = static_cast<double>(i) * kPeriod;
            return static_cast<double>(k) + std::sin(t * (3.0 + 11.0 * static_cast<double>(k))) +
                   0.05 * std::sin(static_cast<double>(i) * 0.7);
        });
    fs::create_directories(dir / "config" / "OstrelStudio");
    std::ofstream settings(dir / "config" / "OstrelStudio" / "app_cfg.yml");
    settings << "projects:\n  - " << project.string() << "\ntokenId: \"\"\ndarkMode: false\ndeviceNames:\n  {}\n";
}

using bench::ScratchDir;

// Counts the paint events of every widget of the application.
class PaintCounter : public QObject {
public:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint) {
            ++paints[watched];
        }
        return QObject::eventFilter(watched, event);
    }
    long of(QObject* widget) const {
        const auto found = paints.find(widget);
        return found == paints.end() ? 0 : found->second;
    }
    std::unordered_map<QObject*, long> paints;
};

bool waitUntil(const std::function<bool()>& condition, int timeoutMs = kStepTimeoutMs) {
    return QTest::qWaitFor(condition, timeoutMs);
}

double processSeconds() {
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

// The threads of Mesa's software rasteriser in this process.
int glThreads() {
    int count = 0;
    for (const fs::directory_entry& task : fs::directory_iterator("/proc/self/task")) {
        std::ifstream comm(task.path() / "comm");
        std::string name;
        std::getline(comm, name);
        count += name.rfind("llvmpipe", 0) == 0 ? 1 : 0;
    }
    return count;
}

// Clicks the explorer's rows down to the row of `path`, as the user unfolds the folders; the row's label, or null.
QLabel* revealRow(QtTreeWidget& explorer, const std::vector<std::string>& path) {
    for (std::size_t depth = 3; depth <= path.size(); ++depth) {
        const std::vector<std::string> row(path.begin(), path.begin() + static_cast<std::ptrdiff_t>(depth));
        const std::vector<std::string> parent(row.begin(), row.end() - 1);
        bool shown = false;
        for (int attempt = 0; attempt < 30 && !shown; ++attempt) {
            QLabel* label = studio_test::rowName(explorer, row);
            if (label != nullptr && label->isVisible()) {
                shown = true;
                break;
            }
            QLabel* folder = studio_test::rowName(explorer, parent);
            if (folder != nullptr && folder->isVisible()) {
                studio_test::click(folder);
            }
            shown = waitUntil(
                [&] {
                    QLabel* now = studio_test::rowName(explorer, row);
                    return now != nullptr && now->isVisible();
                },
                1000);
        }
        if (!shown) {
            std::fprintf(stderr, "the explorer's row %s did not show\n", row.back().c_str());
            return nullptr;
        }
    }
    return studio_test::rowName(explorer, path);
}

// Reveals the row of `path`, then clicks it.
bool clickRow(QtTreeWidget& explorer, const std::vector<std::string>& path) {
    QLabel* row = revealRow(explorer, path);
    if (row == nullptr) {
        return false;
    }
    studio_test::click(row);
    return true;
}

template <typename T> T* cachedTab(Builder& builder, const std::vector<std::string>& row) {
    const std::vector<std::string> path(row.begin() + 1, row.end());
    return dynamic_cast<T*>(builder.getNavigationService().getTabCache().get(path).get());
}

// The monitor's plot cards shown in the window.
std::vector<PlotWidget*> shownPlots(QMainWindow& window) {
    std::vector<PlotWidget*> plots;
    for (QGraphicsView* view : window.findChildren<QGraphicsView*>()) {
        auto* plot = dynamic_cast<PlotWidget*>(view);
        if (plot != nullptr && plot->isVisible()) {
            plots.push_back(plot);
        }
    }
    return plots;
}

// What became of the main window: its native window replaced, composed through OpenGL.
struct WindowState {
    WId id = 0;
    bool raster = true;

    static WindowState of(QMainWindow& window) {
        const QWindow* handle = window.windowHandle();
        return {window.winId(), handle != nullptr && handle->surfaceType() == QSurface::RasterSurface &&
                                    !studio_test::holdsOpenGLWidget(window)};
    }
};

// Opens the monitor through the explorer and waits until each of its plots in sight has painted on the exposed
// window; the milliseconds from the click, or nothing.
std::optional<double> openMonitor(Builder& builder, QtUIBuilder& toolkit, PaintCounter& paints) {
    QMainWindow& window = toolkit.getMainWindow();
    QLabel* row = revealRow(toolkit.getExplorerTree(), kMonitorRow);
    if (row == nullptr) {
        return std::nullopt;
    }
    const auto clicked = std::chrono::steady_clock::now();
    studio_test::click(row);
    const bool drawn = waitUntil([&] {
        if (cachedTab<QtMonitorTab>(builder, kMonitorRow) == nullptr || window.windowHandle() == nullptr ||
            !window.windowHandle()->isExposed()) {
            return false;
        }
        // Those in sight have painted (the others lie beyond the part of the board in sight).
        const std::vector<PlotWidget*> plots = shownPlots(window);
        bool anyInSight = false;
        for (PlotWidget* plot : plots) {
            if (!plot->viewport()->visibleRegion().isEmpty()) {
                anyInSight = true;
                if (paints.of(plot->viewport()) == 0) {
                    return false;
                }
            }
        }
        return plots.size() == kPlots && anyInSight;
    });
    if (!drawn) {
        std::fprintf(stderr, "the monitor's %d plots were not drawn (%zu shown)\n", kPlots, shownPlots(window).size());
        return std::nullopt;
    }
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - clicked).count();
}

// The log's tab once every lane in sight has painted its waves since `since` (paints per viewport).
QtLogTab* logDrawn(Builder& builder, PaintCounter& paints, const std::unordered_map<QObject*, long>& since) {
    auto* tab = cachedTab<QtLogTab>(builder, kLogRow);
    if (tab == nullptr || !tab->isReady() || !tab->viewer || tab->viewer->refitQueued ||
        tab->viewer->fittedWidth <= 0.0 || tab->viewer->waveLanes.size() != kSignals) {
        return nullptr;
    }
    for (const auto& lane : tab->viewer->waveLanes) {
        QWidget* viewport = lane->view->viewport();
        const auto before = since.find(viewport);
        if (!viewport->visibleRegion().isEmpty() &&
            paints.of(viewport) <= (before == since.end() ? 0 : before->second)) {
            return nullptr;
        }
    }
    return tab;
}

// Lets the window settle: whatever the last step left for later runs now.
void settle(int milliseconds) {
    QTest::qWait(milliseconds);
}

void sendWheel(QWindow* window, QPoint at, int delta) {
    QWheelEvent event(at, window->mapToGlobal(at), QPoint(), QPoint(0, delta), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    // Through the window, as the window system's wheel reaches it: the window hands it to the widget under it.
    QApplication::sendEvent(window, &event);
}

// Every lane brought up to date first: a lane out of sight is only marked stale by a zoom.
bool sameZoom(QtWaveViewer& viewer, int index) {
    if (viewer.timeLane.getZoomIndex() != index) {
        return false;
    }
    return std::all_of(viewer.waveLanes.begin(), viewer.waveLanes.end(), [index](const auto& lane) {
        lane->catchUp();
        return lane->getZoomIndex() == index;
    });
}

// Runs the studio through its entry path; `scenario` runs inside its event loop once the window is on screen and
// gives the line of figures, or nothing when the run went wrong. Then the window is closed as the user closes it.
int runScenario(const fs::path& dir, const fs::path& out,
                const std::function<std::optional<std::string>(Builder&, QtUIBuilder&, PaintCounter&)>& scenario) {
    setenv("XDG_CONFIG_HOME", (dir / "config").c_str(), 1);
    unsetenv("OSTREL_SIMULATED_UNITS");
    std::optional<std::string> figures;
    std::string program = "ostrel-studio";
    char* argv[] = {program.data(), nullptr};
    PaintCounter paints;
    runStudio(1, argv, [&](Builder& builder, QtUIBuilder& toolkit) {
        QTimer::singleShot(0, &toolkit.getMainWindow(), [&] {
            QMainWindow& window = toolkit.getMainWindow();
            QApplication::instance()->installEventFilter(&paints);
            if (QTest::qWaitForWindowExposed(&window, kStepTimeoutMs)) {
                settle(500);
                figures = scenario(builder, toolkit, paints);
            }
            QApplication::instance()->removeEventFilter(&paints);
            window.close();
        });
    });
    if (!figures) {
        return 1;
    }
    std::ofstream(out) << *figures << "\n";
    return 0;
}

std::optional<std::string> monitorScenario(Builder& builder, QtUIBuilder& toolkit, PaintCounter& paints) {
    QMainWindow& window = toolkit.getMainWindow();
    const WindowState before = WindowState::of(window);
    const std::optional<double> openMs = openMonitor(builder, toolkit, paints);
    if (!openMs) {
        return std::nullopt;
    }
    settle(500);
    const WindowState after = WindowState::of(window);
    std::ostringstream line;
    line << (after.id != before.id ? 1 : 0) << " " << (before.raster && after.raster ? 0 : 1) << " " << glThreads()
         << " " << *openMs;
    return line.str();
}

std::optional<std::string> wheelScenario(Builder& builder, QtUIBuilder& toolkit, PaintCounter& paints,
                                         bool withMonitor) {
    QMainWindow& window = toolkit.getMainWindow();
    const WindowState before = WindowState::of(window);
    if (!clickRow(toolkit.getExplorerTree(), kLogRow)) {
        return std::nullopt;
    }
    QtLogTab* tab = nullptr;
    if (!waitUntil([&] { return (tab = logDrawn(builder, paints, {})) != nullptr; }, 300000)) {
        std::fprintf(stderr, "the log's waves were not drawn\n");
        return std::nullopt;
    }
    if (withMonitor) {
        if (!openMonitor(builder, toolkit, paints)) {
            return std::nullopt;
        }
        settle(500);
        // Back to the log, whose tab stayed open.
        const std::unordered_map<QObject*, long> since = paints.paints;
        if (!clickRow(toolkit.getExplorerTree(), kLogRow) ||
            !waitUntil([&] { return (tab = logDrawn(builder, paints, since)) != nullptr; })) {
            std::fprintf(stderr, "the log's tab did not show again\n");
            return std::nullopt;
        }
    }
    settle(1000);
    QtWaveViewer& viewer = *tab->viewer;
    // Over the middle of the first lane's part in sight.
    QWidget* viewport = viewer.waveLanes.front()->view->viewport();
    const QPoint at = viewport->mapTo(&window, viewport->visibleRegion().boundingRect().center());
    if (window.childAt(at) != viewport) {
        std::fprintf(stderr, "the first lane is not in sight\n");
        return std::nullopt;
    }
    int index = viewer.timeLane.getZoomIndex();
    if (!sameZoom(viewer, index)) {
        std::fprintf(stderr, "the lanes do not share one zoom before the wheel\n");
        return std::nullopt;
    }
    const double cpuStart = processSeconds();
    const auto wallStart = std::chrono::steady_clock::now();
    for (int step = 0; step < kWheelSteps; ++step) {
        // In ten steps, out ten.
        const bool in = step < kWheelSteps / 2;
        index += in ? 1 : -1;
        const long painted = paints.of(viewport);
        sendWheel(window.windowHandle(), at, in ? 120 : -120);
        if (!waitUntil([&] { return paints.of(viewport) > painted; }) || !sameZoom(viewer, index)) {
            std::fprintf(stderr, "wheel step %d did not zoom every lane and draw it (zoom %d, lane %d, wanted %d)\n",
                         step + 1, viewer.timeLane.getZoomIndex(), viewer.waveLanes.front()->getZoomIndex(), index);
            return std::nullopt;
        }
        QApplication::processEvents();
    }
    const double cpu = processSeconds() - cpuStart;
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - wallStart).count();
    const WindowState after = WindowState::of(window);
    std::ostringstream line;
    line << cpu << " " << wall << " " << (after.id != before.id ? 1 : 0) << " "
         << (before.raster && after.raster ? 0 : 1) << " " << glThreads();
    return line.str();
}

// Runs this program on a child scenario; its line of figures, or nothing when it failed.
std::optional<std::vector<double>> runChild(std::vector<std::string> arguments, std::size_t count) {
    const ScratchDir scratch;
    const fs::path out = scratch.path() / "figures";
    std::string self = fs::read_symlink("/proc/self/exe").string();
    arguments.insert(arguments.begin(), self);
    arguments.push_back(out.string());
    std::vector<char*> argv;
    for (std::string& argument : arguments) {
        argv.push_back(argument.data());
    }
    argv.push_back(nullptr);
    // The studio's log goes to its standard output: not here.
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    pid_t child = 0;
    const int spawned = posix_spawn(&child, self.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    int status = 0;
    if (spawned != 0 || waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        return std::nullopt;
    }
    std::ifstream in(out);
    std::vector<double> figures(count);
    for (double& figure : figures) {
        if (!(in >> figure)) {
            return std::nullopt;
        }
    }
    return figures;
}

// The project, written once for every benchmark.
const fs::path& projectDir() {
    static const ScratchDir dir;
    static const bool written = [] {
        writeProject(dir.path());
        return true;
    }();
    (void)written;
    return dir.path();
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values.empty() ? 0.0 : values[values.size() / 2];
}

// Each iteration a fresh studio opens the monitor through the explorer. Fails when the main window was replaced or
// composed through OpenGL.
void BM_OpenMonitorInStudio(benchmark::State& state) {
    const fs::path& dir = projectDir();
    std::vector<double> openMs;
    double replaced = 0.0;
    double opengl = 0.0;
    double threads = 0.0;
    for (auto _ : state) {
        const std::optional<std::vector<double>> figures = runChild({"--monitor", dir.string()}, 4);
        if (!figures) {
            state.SkipWithError("the studio did not open the monitor");
            return;
        }
        replaced += (*figures)[0];
        opengl += (*figures)[1];
        threads = std::max(threads, (*figures)[2]);
        openMs.push_back((*figures)[3]);
        state.SetIterationTime((*figures)[3] / 1e3);
    }
    const std::string runs = std::to_string(openMs.size());
    state.SetLabel("window replaced: " + std::to_string(static_cast<int>(replaced)) + "/" + runs +
                   ", composed through OpenGL: " + std::to_string(static_cast<int>(opengl)) + "/" + runs);
    if (replaced > 0.0 || opengl > 0.0) {
        state.SkipWithError(("opening a monitor changed the main window: window replaced " +
                             std::to_string(static_cast<int>(replaced)) + "/" + runs + ", composed through OpenGL " +
                             std::to_string(static_cast<int>(opengl)) + "/" + runs)
                                .c_str());
        return;
    }
    state.counters["window_replaced"] = replaced;
    state.counters["opengl"] = opengl;
    state.counters["gl_threads"] = threads;
    state.counters["open_ms_p50"] = median(openMs);
}
BENCHMARK(BM_OpenMonitorInStudio)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);

// Each iteration two fresh studios turn the wheel 20 steps on the log's tab, one with a monitor tab open beside it and
// one without, in turn first. Fails when the monitor replaced the window or made it compose through OpenGL, or when
// the log tab's work with the monitor open is more than twice that without (with OpenGL, it was 4 to 5 times).
void BM_LogWheelBesideMonitor(benchmark::State& state) {
    const fs::path& dir = projectDir();
    std::vector<double> without, with, wallWithout, wallWith;
    double changed = 0.0;
    bool monitorFirst = false;
    for (auto _ : state) {
        for (int turn = 0; turn < 2; ++turn) {
            const bool monitor = (turn == 0) == monitorFirst;
            const std::optional<std::vector<double>> figures =
                runChild({"--wheel", dir.string(), monitor ? "1" : "0"}, 5);
            if (!figures) {
                state.SkipWithError("the studio did not turn the wheel on the log");
                return;
            }
            (monitor ? with : without).push_back((*figures)[0]);
            (monitor ? wallWith : wallWithout).push_back((*figures)[1]);
            changed += (*figures)[2] + (*figures)[3];
        }
        monitorFirst = !monitorFirst;
        state.SetIterationTime(with.back() + without.back());
    }
    const auto spread = [](std::vector<double> values) {
        std::sort(values.begin(), values.end());
        char text[64];
        std::snprintf(text, sizeof text, "%.2f-%.2f", values.front(), values.back());
        return std::string(text);
    };
    const std::string figures = "processor s without a monitor tab " + spread(without) + ", with " + spread(with);
    state.SetLabel(figures);
    if (changed > 0.0) {
        state.SkipWithError(
            ("the monitor tab replaced the main window or made it compose through OpenGL; " + figures).c_str());
        return;
    }
    state.counters["cpu_s_without_p50"] = median(without);
    state.counters["cpu_s_with_p50"] = median(with);
    state.counters["wall_s_without_p50"] = median(wallWithout);
    state.counters["wall_s_with_p50"] = median(wallWith);
    state.counters["with_over_without"] = median(with) / median(without);
    if (median(with) > 2.0 * median(without)) {
        state.SkipWithError(
            ("an open monitor tab made the log tab's work more than twice as heavy; " + figures).c_str());
    }
}
BENCHMARK(BM_LogWheelBesideMonitor)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    if (argc == 3 && std::strcmp(argv[1], "--write") == 0) {
        writeProject(argv[2]);
        return 0;
    }
    if (argc == 4 && std::strcmp(argv[1], "--monitor") == 0) {
        return runScenario(argv[2], argv[3], monitorScenario);
    }
    if (argc == 5 && std::strcmp(argv[1], "--wheel") == 0) {
        const bool withMonitor = std::strcmp(argv[3], "1") == 0;
        return runScenario(argv[2], argv[4],
                           [withMonitor](Builder& builder, QtUIBuilder& toolkit, PaintCounter& paints) {
                               return wheelScenario(builder, toolkit, paints, withMonitor);
                           });
    }
    const char* platform = std::getenv("QT_QPA_PLATFORM");
    const bool offscreen = platform != nullptr && std::string(platform) == "offscreen";
    if (offscreen || (platform == nullptr && std::getenv("DISPLAY") == nullptr)) {
        std::fprintf(stderr, "bench_monitor_window runs the studio's window: run it under xvfb-run -a with "
                             "QT_QPA_PLATFORM=xcb\n");
        return 2;
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
