// What the user meets when moving about a large log in the log tab: the time from a wheel step, a scroll of the lanes
// or a new size of the window to the last drawing it causes, seen from outside the process.
//
// A log of 10^8 values spread over 8, 32 or 64 signals (the most a log holds) is written once; each run is a fresh
// process that shows it in the log tab of a 1600 x 1000 main window, and this program then drives that window as the
// user would, through the X server (see WindowDriver): the pointer over the middle of the first lane, 12 notches of
// the wheel in, 12 out and 12 in again; the pointer over the first lane's panel, where the wheel scrolls the column of
// lanes, up to 15 notches down and as many up (lanes come into sight at the zoom they were left behind); the window 200
// pixels narrower and back, 5 times each. Each step is timed from the input sent to the last drawing in the window
// before 250 ms without any. After each step the run is asked where it stands: every step must have moved the zoom by
// one step, scrolled the column or resized the view, and at the end every lane in sight must be on the ruler's zoom
// and draw each pixel column's samples' range exactly, and so after each new size.
//
//   bench_wave_steps --write FILE LANES            writes the log of 10^8 values in LANES signals
//   bench_wave_steps --steps FILE LANES [RUNS] [columns]
//                                                  drives RUNS fresh processes showing it (1), a line of figures each;
//                                                  with "columns", each run copies the log into columns of its own
//                                                  first, as a log held whole in memory, to set the frame's cost from
//                                                  the mapped file beside it
//   bench_wave_steps --every-way [RUNS]            RUNS rounds (1) of 8, 32 and 64 lanes, mapped and in columns by
//                                                  turns, each log written for its rounds
//
// Each line gives the first wheel step after the open and the first return to the full width apart as well: the
// steps that find the least ready. With OSTREL_BENCH_SETTLE=MS in the environment, --steps takes the window MS after
// the open is done (1000), while what the open left for later (the records of the tables of extremes) still runs.
//
//   bench_wave_steps --returns FILE LANES [RUNS] [SETTLE_MS] [WIDTHxHEIGHT] [steps]
//                                                  the first return alone, in RUNS fresh processes (1): each shows the
//                                                  log, waits SETTLE_MS (0; below 0: takes the window as soon as the
//                                                  lanes are made, while they still show), is shrunk to WIDTHxHEIGHT
//                                                  (1400x1000) and, once that is drawn, returned to 1600 x 1000; with
//                                                  "steps", zoomed and scrolled as --steps does first. Each line gives
//                                                  the first and last drawing of the wave area after the return (or
//                                                  that nothing came within 3 s), the views' paints as the process saw
//                                                  them from its new size, its page faults meanwhile, and the lanes in
//                                                  sight whose view shows none of their wave on the display; the last
//                                                  line the share drawn within 3 s and the times' p50 and p95. In the
//                                                  environment: OSTREL_BENCH_RETURN_AFTER=MS returns MS after the
//                                                  shrink whatever it drew by then (a negative MS: up to -MS, at
//                                                  random); OSTREL_BENCH_PAGEOUT=1 gives the log's pages back to the
//                                                  system before the return, as memory pressure would take them;
//                                                  OSTREL_BENCH_STUDIO=1 opens the log in the whole studio instead, a
//                                                  project holding it loaded at start.
//
//   bench_wave_steps --closes FILE LANES RATE [RUNS]
//                                                  the window's wait on closing the log's tab while its waves are read
//                                                  back from a slow disk, in RUNS fresh processes (1), as root: each
//                                                  shows the log, gives its pages back to the system, holds its reads
//                                                  from FILE's disk to RATE a second (the block I/O controller, in a
//                                                  control group of its own), is shrunk to 1400 x 1000 and, once the
//                                                  waves for that are being read, closes the tab. Each line gives the
//                                                  window's longest wait from the close until the tab had gone (the
//                                                  run's own ticks, every 10 ms), and when it had; the last line their
//                                                  p50 and the largest. FILE lies on a disk the controller can hold (a
//                                                  loop device); with OSTREL_BENCH_STUDIO=1, TMPDIR on the same disk.
//   bench_wave_steps --closes-building FILE LANES RATE [RUNS]
//                                                  the same while the tab's levels are built from the disk: each run
//                                                  reads the log, gives its pages back to the system, holds its reads
//                                                  to RATE a second (0: as fast as the disk goes), makes the log's tab
//                                                  and closes it once the build has read two pages back, its levels
//                                                  still being made (a run where they were made first fails).
//
// With OSTREL_BENCH_PICTURE=FILE.png in the environment, each run saves what the display shows of its window at the
// end.
//
// aim BM_WaveSteps: every step's p95 under 50 ms with 8, 32 and 64 lanes
#include "core/files/ReadableFile.h"
#include "model/files/log/StudioLogParser.h"
#include "model/resources/Log.h"
#include "model/resources/ResourceDTO.h"
#include "support/LimitedGroup.h"
#include "support/NullAccessoryBuilder.h"

#include "waveviewer/qt/ExactColumns.h"

#include "BenchFiles.h"
#include "WindowDamage.h"

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QMainWindow>
#include <QPixmap>
#include <QResizeEvent>
#include <QScreen>
#include <QScrollBar>
#include <QSocketNotifier>
#include <QTimer>
#include <QVBoxLayout>
#include <QWidget>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/NavigationService.h"
#include "app/StartUpController.h"
#include "core/Logger.h"
#include "shell/qt/QtUIController.h"
#include "studio/qt/Builder.h"
#include "studio/qt/QtUIBuilder.h"
#include "studio/qt/ToolkitSettings.h"
#include "tabs/qt/log/QtLogTab.h"
#include "widgets/qt/assets/QtAssetManager.h"
#include "widgets/theme/AssetsLoader.h"

extern char** environ;

namespace {

constexpr std::size_t kValues = 100'000'000;
constexpr double kPeriod = 1e-5;
constexpr int kWidth = 1600;
constexpr int kHeight = 1000;
constexpr int kNarrower = 200;
constexpr int kZoomNotches = 12;
constexpr int kMostScrollNotches = 15;
constexpr int kResizes = 10;
constexpr int kQuietMilliseconds = 250;
constexpr int kStepTimeoutMilliseconds = 20000;

std::size_t samplesPerSignal(std::size_t lanes) {
    return kValues / lanes;
}

// Signal k at sample i: sines of their own speeds with a little noise, a square wave and a sawtooth.
double valueOf(std::size_t i, std::size_t k) {
    const double t = static_cast<double>(i) * kPeriod;
    std::uint64_t h = (i + 1) * 0x9E3779B97F4A7C15ull ^ (k + 1) * 0xBF58476D1CE4E5B9ull;
    h ^= h >> 31;
    const double jitter = (static_cast<double>(h & 0xffff) / 65535.0 - 0.5) * 0.1;
    if (k % 8 == 6) {
        return std::fmod(t, 2.0) < 1.0 ? 1.0 : -1.0;
    }
    if (k % 8 == 7) {
        return std::fmod(t * 3.0, 1.0);
    }
    return static_cast<double>(k) + std::sin(t * (0.5 + static_cast<double>(k % 8) * 7.0)) + jitter;
}

bool writeLog(const std::filesystem::path& path, std::size_t lanes) {
    return bench::writeOslog(
        path, lanes, samplesPerSignal(lanes), [](std::size_t i) { return static_cast<double>(i) * kPeriod; }, valueOf);
}

// How the shown log holds its values: mapped in place from its file, as the studio opens it, each value a record
// apart; or copied into columns of its own, every signal's values next to each other; or mapped, its pages taken back
// by the system once read and before its tab is made, so that its levels are built from the disk.
enum class Held { Mapped, Columns, Building };

// ---- The shown log: the child process ----

// The log with every signal's values, and the times, copied into columns of its own.
void holdInColumns(Log& log) {
    const LogColumn times(std::vector<double>(log.signals.front().times.begin(), log.signals.front().times.end()));
    for (LogSignal& signal : log.signals) {
        signal.times = times;
        signal.values = LogColumn(std::vector<double>(signal.values.begin(), signal.values.end()));
    }
}

// The tab area in the main window's column.
class AreaShowable : public UIShowable {
public:
    void* getShowable() override { return widget; }
    QWidget* widget = new QWidget();
};

// Whether any of the lane lies within the scrolled column's viewport, and the lane is not hidden.
bool laneInSight(QtWaveViewer& viewer, wave_viewer::WaveLane& lane) {
    if (!lane.widget || lane.widget->isHidden()) {
        return false;
    }
    QWidget* port = viewer.scrollArea->viewport();
    return QRect(lane.widget->mapTo(port, QPoint(0, 0)), lane.widget->size()).intersects(port->rect());
}

// Notes, in the shown process, when the main window last took a new size and when the views of the lanes (the time
// lane's and every signal lane's) painted: the drawing of the wave area as the process itself sees it.
class PaintTrace : public QObject {
public:
    PaintTrace(QWidget& window, QtWaveViewer& viewer) : window_(window) {
        if (viewer.timeLane.view) {
            views_.push_back(viewer.timeLane.view->viewport());
        }
        for (const auto& lane : viewer.waveLanes) {
            if (lane->view) {
                views_.push_back(lane->view->viewport());
            }
        }
        QCoreApplication::instance()->installEventFilter(this);
    }
    ~PaintTrace() override { QCoreApplication::instance()->removeEventFilter(this); }
    PaintTrace(const PaintTrace&) = delete;
    PaintTrace& operator=(const PaintTrace&) = delete;

    // "trace RESIZED WIDTH PAINTS LAST MINOR MAJOR": the last new size of the window (monotonic ns) and its width, the
    // paints of the lanes' views since and the time of the last of them (0 without one), and the process's page
    // faults since, minor and major (those read from the disk).
    std::string line() const {
        rusage now{};
        getrusage(RUSAGE_SELF, &now);
        char text[200];
        std::snprintf(text, sizeof text, "trace %lld %d %d %lld %ld %ld\n", static_cast<long long>(resized_), width_,
                      paintsSince_, static_cast<long long>(lastPaint_), now.ru_minflt - faults_.ru_minflt,
                      now.ru_majflt - faults_.ru_majflt);
        return text;
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Resize && watched == &window_) {
            resized_ = bench_damage::monotonicNanoseconds();
            width_ = static_cast<QResizeEvent*>(event)->size().width();
            getrusage(RUSAGE_SELF, &faults_);
            paintsSince_ = 0;
            lastPaint_ = 0;
        } else if (event->type() == QEvent::Paint && std::find(views_.begin(), views_.end(), watched) != views_.end()) {
            lastPaint_ = bench_damage::monotonicNanoseconds();
            ++paintsSince_;
        }
        return false;
    }

private:
    QWidget& window_;
    std::vector<QObject*> views_;
    std::int64_t resized_ = 0;
    int width_ = 0;
    int paintsSince_ = 0;
    std::int64_t lastPaint_ = 0;
    rusage faults_{};
};

// Answers the driver's questions, one line each: "state" (the ruler's zoom index, the column's scroll and the view's
// width), "check" (every lane in sight on the ruler's zoom, drawing its columns exactly), "picture FILE" (what the
// display shows of the window, saved), "shown" (the lanes in sight and those the display shows without their wave),
// "pageout" (the log's pages given back), "trace" (see PaintTrace) and "quit".
class Answers {
public:
    // `close` closes the tab as the run closes it; `gone` tells once it has gone. Nothing but "quit" is asked after.
    Answers(QtLogTab& tab, Log& log, const PaintTrace& trace, std::function<void()> close, std::function<bool()> gone)
        : tab_(tab), log_(log), trace_(trace), input_(STDIN_FILENO, QSocketNotifier::Read), close_(std::move(close)),
          gone_(std::move(gone)) {
        QObject::connect(&input_, &QSocketNotifier::activated, [this] { read(); });
        ticks_.setInterval(10);
        QObject::connect(&ticks_, &QTimer::timeout, [this] { tick(); });
    }

private:
    void read() {
        char chunk[256];
        const ssize_t got = ::read(STDIN_FILENO, chunk, sizeof chunk);
        if (got <= 0) {
            QCoreApplication::quit();
            return;
        }
        line_.append(chunk, static_cast<std::size_t>(got));
        for (std::size_t end = line_.find('\n'); end != std::string::npos; end = line_.find('\n')) {
            answer(line_.substr(0, end));
            line_.erase(0, end + 1);
        }
    }
    void answer(const std::string& question) {
        QtWaveViewer& viewer = *tab_.viewer;
        if (question == "state") {
            std::printf("state %d %d %d\n", viewer.timeLane.getZoomIndex(),
                        viewer.scrollArea->verticalScrollBar()->value(),
                        static_cast<int>(viewer.timeLane.getViewWidth()));
        } else if (question == "check") {
            std::string wrong;
            int checked = 0;
            for (std::size_t k = 0; k < viewer.waveLanes.size() && wrong.empty(); ++k) {
                wave_viewer::WaveLane& lane = *viewer.waveLanes[k];
                if (!laneInSight(viewer, lane)) {
                    continue;
                }
                ++checked;
                if (lane.isStale()) {
                    wrong = "lane " + std::to_string(k) + " is in sight but not brought up to date";
                } else if (lane.view->zoomIndex != viewer.timeLane.getZoomIndex()) {
                    wrong = "lane " + std::to_string(k) + " is not on the ruler's zoom";
                } else if (std::optional<std::string> otherwise =
                               waveviewer_test::columnsOtherwise(lane, log_.signals[k])) {
                    wrong = "lane " + std::to_string(k) + ": " + *otherwise;
                }
            }
            if (wrong.empty()) {
                std::printf("ok %d\n", checked);
            } else {
                for (char& c : wrong) {
                    c = c == '\n' ? ';' : c;
                }
                std::printf("wrong %s\n", wrong.c_str());
            }
        } else if (question.rfind("picture ", 0) == 0) {
            // What the display shows of the window, read back from the X server.
            QWidget* window = static_cast<QWidget*>(tab_.getShowable())->window();
            const QPixmap shown = window->screen()->grabWindow(window->winId());
            std::printf("%s\n", shown.save(QString::fromStdString(question.substr(8))) ? "saved" : "not saved");
        } else if (question == "shown") {
            // What the display shows of each lane in sight: the lanes whose view holds no pixel of their wave's colour.
            QWidget* window = static_cast<QWidget*>(tab_.getShowable())->window();
            const QImage shown = window->screen()->grabWindow(window->winId()).toImage();
            int inSight = 0;
            std::string bare;
            for (std::size_t k = 0; k < viewer.waveLanes.size(); ++k) {
                wave_viewer::WaveLane& lane = *viewer.waveLanes[k];
                if (!laneInSight(viewer, lane) || !lane.view) {
                    continue;
                }
                ++inSight;
                QWidget* port = lane.view->viewport();
                const QRect area = QRect(port->mapTo(window, QPoint(0, 0)), port->size()) &
                                   QRect(viewer.scrollArea->viewport()->mapTo(window, QPoint(0, 0)),
                                         viewer.scrollArea->viewport()->size()) &
                                   shown.rect();
                const QRgb colour = lane.waves.front()->pen.color().rgb();
                long pixels = 0;
                for (int y = area.top(); y <= area.bottom(); ++y) {
                    for (int x = area.left(); x <= area.right(); ++x) {
                        pixels += shown.pixel(x, y) == colour ? 1 : 0;
                    }
                }
                if (pixels == 0) {
                    bare += " " + std::to_string(k);
                }
            }
            std::printf("shown %d%s\n", inSight, bare.c_str());
        } else if (question == "building") {
            // "building B PAGES": whether the levels are still being made, and the log's pages in memory.
            std::size_t pages = 0;
            if (log_.mappedFile) {
                const std::size_t page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
                const auto begin = reinterpret_cast<std::uintptr_t>(log_.mappedFile->data()) / page * page;
                const std::size_t length =
                    reinterpret_cast<std::uintptr_t>(log_.mappedFile->data()) + log_.mappedFile->size() - begin;
                std::vector<unsigned char> in((length + page - 1) / page);
                if (mincore(reinterpret_cast<void*>(begin), length, in.data()) == 0) {
                    for (const unsigned char flag : in) {
                        pages += flag & 1;
                    }
                }
            }
            std::printf("building %d %zu\n", tab_.isReady() ? 0 : 1, pages);
        } else if (question == "reading") {
            // Whether the log's pages are being read back from its disk for the waves.
            std::printf("reading %d\n", tab_.viewer && tab_.viewer->readingPages() ? 1 : 0);
        } else if (question == "pageout") {
            // The log's pages given back to the system, as memory pressure would take them.
            int done = -1;
            if (log_.mappedFile) {
                done =
                    madvise(const_cast<unsigned char*>(log_.mappedFile->data()), log_.mappedFile->size(), MADV_PAGEOUT);
            }
            std::printf("pageout %d\n", done);
        } else if (question == "trace") {
            std::fputs(trace_.line().c_str(), stdout);
        } else if (question == "close") {
            // "closed WAIT GONE": the longest wait of the window's thread from the close until the tab had gone (ms),
            // and when it had.
            closing_.start();
            lastTick_ = 0;
            longest_ = 0;
            ticks_.start();
            close_();
            tick();
            return;
        } else if (question == "quit") {
            std::printf("bye\n");
            QCoreApplication::quit();
        }
        std::fflush(stdout);
    }
    // A turn of the window's thread during a close.
    void tick() {
        const qint64 now = closing_.elapsed();
        longest_ = std::max(longest_, now - lastTick_);
        lastTick_ = now;
        if (gone_()) {
            ticks_.stop();
            std::printf("closed %lld %lld\n", static_cast<long long>(longest_), static_cast<long long>(now));
            std::fflush(stdout);
        }
    }

    QtLogTab& tab_;
    Log& log_;
    const PaintTrace& trace_;
    QSocketNotifier input_;
    std::string line_;
    std::function<void()> close_;
    std::function<bool()> gone_;
    QTimer ticks_;
    QElapsedTimer closing_;
    qint64 lastTick_ = 0;
    qint64 longest_ = 0;
};

int show(int argc, char** argv, const char* path, std::size_t lanes, Held held, int settleMilliseconds) {
    ostrel::log.setThreshold(ostrel::ERROR + 1);
    applyToolkitSettings();
    QApplication application(argc, argv);
    QtAssetManager manager;
    AssetsLoader("light").loadAssets(&manager);
    ostrel_test::NullAccessoryBuilder dialogs;
    QMainWindow window;
    window.resize(kWidth, kHeight);
    QtUIController controller(application, window);
    AreaShowable area;
    auto* layout = new QVBoxLayout(area.widget);
    layout->setContentsMargins(0, 0, 0, 0);
    controller.setShowable(&area);
    window.show();

    // Read as the studio opens a log: by its path, mapped in place.
    DocumentRead answer = StudioLogParser().readOpened(ReadableFile(path), nullptr);
    const std::string refusal = answer.reason();
    std::unique_ptr<Resource> read = answer.take();
    std::shared_ptr<Log> log(dynamic_cast<Log*>(read.release()));
    if (!log || log->signals.size() != lanes || log->signals.front().values.size() != samplesPerSignal(lanes)) {
        std::fprintf(stderr, "%s was not read whole\n", path);
        return 1;
    }
    if (held == Held::Columns) {
        holdInColumns(*log);
    }
    log->updateTiming();
    if (held == Held::Building) {
        // Read: the driver holds the disk, and the system takes the pages back before the tab is made.
        std::printf("read\n");
        std::fflush(stdout);
        char word[64];
        if (::read(STDIN_FILENO, word, sizeof word) <= 0) {
            return 1;
        }
        auto* pages = const_cast<unsigned char*>(log->mappedFile->data());
        madvise(pages, log->mappedFile->size(), MADV_DONTNEED);
        madvise(pages, log->mappedFile->size(), MADV_RANDOM);
        const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
        ::posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED);
        ::close(fd);
    }
    auto tab = std::make_unique<QtLogTab>(nullptr, &manager, std::make_unique<ResourceDTO>(log), &dialogs);
    layout->addWidget(static_cast<QWidget*>(tab->getShowable()));
    tab->loaded();
    QElapsedTimer clock;
    clock.start();
    // A negative settle: the driver takes the window as soon as every lane is made, while they are still shown.
    const auto ready = [&] {
        if (held == Held::Building) {
            return true;
        }
        if (settleMilliseconds < 0) {
            return tab->viewer->waveLanes.size() == lanes;
        }
        return tab->isReady() && !tab->viewer->refitQueued && tab->viewer->fittedWidth > 0.0 &&
               tab->viewer->fittedWidth == tab->viewer->timeLane.getViewWidth();
    };
    while (!ready() && clock.elapsed() < 600000) {
        QApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    if (!ready()) {
        std::fprintf(stderr, "the log was not shown within 10 minutes\n");
        return 1;
    }
    // Whatever the open left for later runs now.
    clock.restart();
    while (clock.elapsed() < settleMilliseconds) {
        QApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    QtWaveViewer& viewer = *tab->viewer;
    if (held == Held::Building) {
        // No lane yet: only the window and its close are asked for.
        std::printf("window %llu 0 0 0 0 0 0 0 0 0 0\n", static_cast<unsigned long long>(window.winId()));
        std::fflush(stdout);
        const PaintTrace trace(window, viewer);
        Answers answers(
            *tab, *log, trace, [&tab] { tab.reset(); }, [&tab] { return !tab; });
        QApplication::exec();
        tab.reset();
        return 0;
    }
    wave_viewer::WaveLane& first = *viewer.waveLanes.front();
    QWidget* port = first.view->viewport();
    const QPoint wheelAt = port->mapTo(&window, port->rect().center());
    auto* panel = static_cast<QWidget*>(first.control.getShowable());
    // Low on the panel, below its name and values.
    const QPoint scrollAt = panel->mapTo(&window, QPoint(panel->width() / 2, panel->height() * 7 / 8));
    QScrollBar* bar = viewer.scrollArea->verticalScrollBar();
    // The wave area: the lanes' views, right of their panels, below the ruler to the foot of the column.
    QWidget* column = viewer.scrollArea->viewport();
    const QPoint waveTop(port->mapTo(&window, QPoint(0, 0)).x(), column->mapTo(&window, QPoint(0, 0)).y());
    std::printf("window %llu %d %d %d %d %d %d %d %d %d %d\n", static_cast<unsigned long long>(window.winId()),
                wheelAt.x(), wheelAt.y(), scrollAt.x(), scrollAt.y(), bar->maximum(),
                bar->singleStep() * QApplication::wheelScrollLines(), waveTop.x(), waveTop.y(),
                window.width() - waveTop.x(), column->height());
    std::fflush(stdout);
    const PaintTrace trace(window, viewer);
    // The event loop as the studio runs it: idle between the driver's inputs.
    Answers answers(
        *tab, *log, trace, [&tab] { tab.reset(); }, [&tab] { return !tab; });
    QApplication::exec();
    tab.reset();
    return 0;
}

// The same log opened in the whole studio: a project holding it, loaded at start, the log opened from the explorer.
int showInStudio(int argc, char** argv, const char* path, std::size_t lanes, int settleMilliseconds) {
    ostrel::log.setThreshold(ostrel::ERROR + 1);
    bench::ScratchDir folder;
    const std::filesystem::path project = folder.path() / "road";
    std::filesystem::create_directories(project / "circuit");
    std::filesystem::create_directories(project / "log");
    std::filesystem::create_directories(folder.path() / "settings");
    std::ofstream(project / "circuit" / "circuit.yml") << "is_main: true\nwidgets:\n  []\n";
    std::filesystem::create_hard_link(path, project / "log" / "steps.oslog");
    std::ofstream(folder.path() / "settings" / "app_cfg.yml")
        << "projects:\n  - " << project.string() << "\ntokenId: \"\"\ndarkMode: false\ndeviceNames:\n  {}\n";
    AssetsLoader loader("light");
    auto ui = std::make_unique<QtUIBuilder>(argc, argv, loader);
    QtUIBuilder& toolkit = *ui;
    Builder::Options options;
    options.configPath = (folder.path() / "settings" / "app_cfg.yml").string();
    Builder builder(std::move(ui), options);
    ostrel::log.setThreshold(ostrel::ERROR + 1);
    builder.getStartUpController().run();
    QMainWindow& window = toolkit.getMainWindow();
    window.resize(kWidth, kHeight);
    window.show();
    const std::vector<std::string> logPath = {"projects", "road", "log", "steps"};
    QElapsedTimer clock;
    clock.start();
    QtLogTab* tab = nullptr;
    while (clock.elapsed() < 600000) {
        QApplication::processEvents(QEventLoop::AllEvents, 10);
        tab = dynamic_cast<QtLogTab*>(builder.getNavigationService().getTabCache().get(logPath).get());
        if (tab != nullptr && tab->isReady() && !tab->viewer->refitQueued && tab->viewer->fittedWidth > 0.0 &&
            tab->viewer->fittedWidth == tab->viewer->timeLane.getViewWidth()) {
            break;
        }
        if (tab == nullptr && builder.getNavigationService().getCurrentPath() != logPath) {
            builder.getNavigationService().navigateToPath(logPath);
        }
    }
    if (tab == nullptr || !tab->isReady() || tab->viewer->waveLanes.size() != lanes) {
        std::fprintf(stderr, "the log was not shown in the studio\n");
        return 1;
    }
    clock.restart();
    while (clock.elapsed() < settleMilliseconds) {
        QApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    auto* log = dynamic_cast<Log*>(tab->resource->resource.get());
    QtWaveViewer& viewer = *tab->viewer;
    QWidget* port = viewer.waveLanes.front()->view->viewport();
    QWidget* column = viewer.scrollArea->viewport();
    const QPoint waveTop(port->mapTo(&window, QPoint(0, 0)).x(), column->mapTo(&window, QPoint(0, 0)).y());
    std::printf("window %llu 0 0 0 0 0 0 %d %d %d %d\n", static_cast<unsigned long long>(window.winId()), waveTop.x(),
                waveTop.y(), window.width() - waveTop.x(), column->height());
    std::fflush(stdout);
    const PaintTrace trace(window, viewer);
    // Closed as removing its project closes it: let go of by the tab cache, the welcome tab shown.
    NavigationService& navigation = builder.getNavigationService();
    const std::weak_ptr<TabBase> shownTab = navigation.getTabCache().get(logPath);
    Answers answers(
        *tab, *log, trace,
        [&] {
            navigation.getTabCache().removeByPrefix(logPath);
            navigation.navigateToWelcome();
        },
        [&shownTab] { return shownTab.expired(); });
    QApplication::exec();
    return 0;
}

// ---- The driver ----

struct Figures {
    std::vector<double> wheel; // ms per step
    std::vector<double> scroll;
    std::vector<double> resize;
    // Apart as well: the first wheel step after the open, and the first return to the full width after a narrower one.
    double firstWheel = 0.0;
    double firstReturn = 0.0;
};

double percentile(std::vector<double> values, double p) {
    if (values.empty()) {
        return 0.0;
    }
    std::sort(values.begin(), values.end());
    const auto at = static_cast<std::size_t>(std::ceil(p * static_cast<double>(values.size())));
    return values[std::min(at > 0 ? at - 1 : 0, values.size() - 1)];
}

// A run of the shown log in a fresh process, talked to through its standard input and output.
class ShownLog {
public:
    // `settleMilliseconds`: how long the run lets the open's leftovers run before it shows its window to the driver.
    ShownLog(const std::filesystem::path& file, std::size_t lanes, Held held, int settleMilliseconds = 1000) {
        int toChild[2];
        int fromChild[2];
        if (pipe(toChild) != 0 || pipe(fromChild) != 0) {
            return;
        }
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, fromChild[1], STDOUT_FILENO);
        posix_spawn_file_actions_adddup2(&actions, toChild[0], STDIN_FILENO);
        posix_spawn_file_actions_addclose(&actions, fromChild[0]);
        posix_spawn_file_actions_addclose(&actions, toChild[1]);
        std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
        std::string mode = "--show";
        std::string path = file.string();
        std::string count = std::to_string(lanes);
        std::string holding = held == Held::Columns ? "columns" : held == Held::Building ? "building" : "mapped";
        std::string settle = std::to_string(settleMilliseconds);
        char* argv[] = {self.data(), mode.data(), path.data(), count.data(), holding.data(), settle.data(), nullptr};
        spawned_ = posix_spawn(&child_, self.c_str(), &actions, nullptr, argv, environ) == 0;
        posix_spawn_file_actions_destroy(&actions);
        close(fromChild[1]);
        close(toChild[0]);
        toChild_ = toChild[1];
        output_ = fdopen(fromChild[0], "r");
    }
    ~ShownLog() {
        if (toChild_ >= 0) {
            ask("quit");
            close(toChild_);
        }
        if (output_ != nullptr) {
            std::fclose(output_);
        }
        std::free(line_);
        if (spawned_) {
            int status = 0;
            waitpid(child_, &status, 0);
        }
    }
    ShownLog(const ShownLog&) = delete;
    ShownLog& operator=(const ShownLog&) = delete;

    // The child's next line (empty at its end).
    std::string next() {
        if (output_ == nullptr || getline(&line_, &capacity_, output_) <= 0) {
            return {};
        }
        return line_;
    }
    std::string ask(const char* question) {
        const std::string line = std::string(question) + "\n";
        if (write(toChild_, line.data(), line.size()) != static_cast<ssize_t>(line.size())) {
            return {};
        }
        return next();
    }
    bool started() const { return spawned_ && output_ != nullptr; }
    pid_t pid() const { return child_; }

private:
    pid_t child_ = 0;
    bool spawned_ = false;
    int toChild_ = -1;
    FILE* output_ = nullptr;
    char* line_ = nullptr;
    std::size_t capacity_ = 0;
};

struct State {
    int zoom = 0;
    int scroll = 0;
    int width = 0;
};

std::optional<State> stateOf(ShownLog& shown) {
    State s;
    if (std::sscanf(shown.ask("state").c_str(), "state %d %d %d", &s.zoom, &s.scroll, &s.width) != 3) {
        return std::nullopt;
    }
    return s;
}

// One run: the figures, or why it failed.
struct Run {
    Figures figures;
    std::string error;
    int checkedLanes = 0;
};

// What the shown log's process says of its window: its id, where the wheel and the scroll bar are met, a scroll
// notch's width, and the waves' area.
struct ShownWindow {
    unsigned long long id = 0;
    int wheelX = 0;
    int wheelY = 0;
    int scrollX = 0;
    int scrollY = 0;
    int scrollMax = 0;
    int notch = 0;
    bench_damage::WindowDriver::Area waves;
};

// The window's line of a started run; none where the log was not shown.
std::optional<ShownWindow> windowOf(ShownLog& shown) {
    ShownWindow w;
    if (!shown.started() || std::sscanf(shown.next().c_str(), "window %llu %d %d %d %d %d %d %d %d %d %d", &w.id,
                                        &w.wheelX, &w.wheelY, &w.scrollX, &w.scrollY, &w.scrollMax, &w.notch,
                                        &w.waves.x, &w.waves.y, &w.waves.width, &w.waves.height) != 11) {
        return std::nullopt;
    }
    return w;
}

Run runOnce(const std::filesystem::path& file, std::size_t lanes, Held held) {
    Run run;
    // OSTREL_BENCH_SETTLE=MS: the first step that many ms after the open is done (1000), not once its leftovers ran.
    const char* settleAfterOpen = std::getenv("OSTREL_BENCH_SETTLE");
    ShownLog shown(file, lanes, held, settleAfterOpen != nullptr ? std::max(0, std::atoi(settleAfterOpen)) : 1000);
    const std::optional<ShownWindow> shownWindow = windowOf(shown);
    if (!shownWindow) {
        run.error = "the log was not shown";
        return run;
    }
    const auto& [window, wheelX, wheelY, scrollX, scrollY, scrollMax, notch, waves] = *shownWindow;
    bench_damage::WindowDriver driver(static_cast<std::uint32_t>(window));
    if (!driver.ok()) {
        run.error = "the display offers no damage or test extension";
        return run;
    }
    // Times one step: from the input to the last drawing; false when nothing was drawn.
    const auto timed = [&](std::vector<double>& into, auto&& input) {
        const std::int64_t sent = bench_damage::monotonicNanoseconds();
        input();
        const std::optional<std::int64_t> last =
            driver.lastDrawingBeforeQuiet(kQuietMilliseconds, kStepTimeoutMilliseconds);
        if (!last) {
            return false;
        }
        into.push_back(static_cast<double>(*last - sent) * 1e-6);
        return true;
    };
    const auto settle = [&] { driver.lastDrawingBeforeQuiet(kQuietMilliseconds, kQuietMilliseconds); };

    // The wheel over the middle of the first lane.
    driver.movePointer(wheelX, wheelY);
    settle();
    std::optional<State> before = stateOf(shown);
    for (const int direction : {+1, -1, +1}) {
        for (int n = 0; n < kZoomNotches && before; ++n) {
            if (!timed(run.figures.wheel, [&] { driver.turnWheel(direction > 0); })) {
                run.error = "a wheel step drew nothing";
                return run;
            }
            if (run.figures.wheel.size() == 1) {
                run.figures.firstWheel = run.figures.wheel.front();
            }
            const std::optional<State> after = stateOf(shown);
            if (!after || after->zoom != before->zoom + direction) {
                run.error = "a wheel step did not move the zoom by one step";
                return run;
            }
            before = after;
        }
    }
    // The column of lanes scrolled over the first lane's panel: down, then back up.
    driver.movePointer(scrollX, scrollY);
    settle();
    const int scrollNotches = notch > 0 ? std::min(kMostScrollNotches, scrollMax / notch) : 0;
    for (const int direction : {+1, -1}) {
        for (int n = 0; n < scrollNotches && before; ++n) {
            if (!timed(run.figures.scroll, [&] { driver.turnWheel(direction < 0); })) {
                run.error = "a scroll drew nothing";
                return run;
            }
            const std::optional<State> after = stateOf(shown);
            if (!after || (after->scroll - before->scroll) * direction <= 0) {
                run.error = "a scroll did not move the column of lanes";
                return run;
            }
            before = after;
        }
    }
    // New sizes of the window.
    for (int n = 0; n < kResizes && before; ++n) {
        const int width = n % 2 == 0 ? kWidth - kNarrower : kWidth;
        if (!timed(run.figures.resize, [&] { driver.resize(width, kHeight); })) {
            run.error = "a new size drew nothing";
            return run;
        }
        if (n == 1) {
            run.figures.firstReturn = run.figures.resize.back();
        }
        // Every lane in sight drawn for the new size, not only at the end.
        const std::string drawn = shown.ask("check");
        if (drawn.rfind("ok ", 0) != 0) {
            run.error = "after a new size, drawn wrong: " + drawn;
            return run;
        }
        const std::optional<State> after = stateOf(shown);
        if (!after || after->width == before->width) {
            run.error = "a new size did not change the view's width";
            return run;
        }
        before = after;
    }
    if (!before) {
        run.error = "the run did not say where it stands";
        return run;
    }
    // A picture of the window as the steps left it, to look at.
    if (const char* picture = std::getenv("OSTREL_BENCH_PICTURE")) {
        shown.ask((std::string("picture ") + picture).c_str());
    }
    const std::string checked = shown.ask("check");
    if (std::sscanf(checked.c_str(), "ok %d", &run.checkedLanes) != 1 || run.checkedLanes == 0) {
        run.error = "drawn wrong: " + checked;
    }
    return run;
}

// The log file of one lane count, written once and removed at exit.
class LogFile {
public:
    explicit LogFile(std::size_t lanes) : path_(folder_.path() / "steps.oslog"), written_(writeLog(path_, lanes)) {}
    const std::filesystem::path& path() const { return path_; }
    bool written() const { return written_; }

private:
    bench::ScratchDir folder_;
    std::filesystem::path path_;
    bool written_;
};

void addFigures(benchmark::State& state, const char* name, const std::vector<double>& ms) {
    state.counters[std::string(name) + " p50 ms"] = percentile(ms, 0.5);
    state.counters[std::string(name) + " p95 ms"] = percentile(ms, 0.95);
    state.counters[std::string(name) + " max ms"] = percentile(ms, 1.0);
}

// Arguments: lanes (10^8 values among them), and 1 to hold the log in columns of its own. Each iteration is one fresh
// process driven through all its steps; the figures are over the steps of every run.
void BM_WaveSteps(benchmark::State& state) {
    const auto lanes = static_cast<std::size_t>(state.range(0));
    const LogFile file(lanes);
    if (!file.written()) {
        state.SkipWithError("the log could not be written");
        return;
    }
    Figures all;
    std::vector<double> firstWheel;
    std::vector<double> firstReturn;
    for (auto _ : state) {
        const Run run = runOnce(file.path(), lanes, state.range(1) != 0 ? Held::Columns : Held::Mapped);
        if (!run.error.empty()) {
            state.SkipWithError(run.error.c_str());
            return;
        }
        for (auto [into, from] :
             {std::pair{&all.wheel, &run.figures.wheel}, std::pair{&all.scroll, &run.figures.scroll},
              std::pair{&all.resize, &run.figures.resize}}) {
            into->insert(into->end(), from->begin(), from->end());
        }
        firstWheel.push_back(run.figures.firstWheel);
        firstReturn.push_back(run.figures.firstReturn);
        state.SetIterationTime(percentile(run.figures.wheel, 0.5) * 1e-3);
    }
    addFigures(state, "wheel", all.wheel);
    addFigures(state, "scroll", all.scroll);
    addFigures(state, "resize", all.resize);
    state.counters["first wheel max ms"] = percentile(firstWheel, 1.0);
    state.counters["first return max ms"] = percentile(firstReturn, 1.0);
    state.counters["steps"] = static_cast<double>(all.wheel.size() + all.scroll.size() + all.resize.size());
}
BENCHMARK(BM_WaveSteps)
    ->ArgNames({"lanes", "columns"})
    ->ArgsProduct({{8, 32, 64}, {0, 1}})
    ->Iterations(2)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

std::string summary(const char* name, const std::vector<double>& ms) {
    char line[160];
    std::snprintf(line, sizeof line, "%s p50 %.1f p95 %.1f max %.1f ms (%zu)", name, percentile(ms, 0.5),
                  percentile(ms, 0.95), percentile(ms, 1.0), ms.size());
    return line;
}

// One run's line of figures; false when it failed.
bool stepOnce(const char* path, std::size_t lanes, int number, Held held) {
    const Run run = runOnce(path, lanes, held);
    if (!run.error.empty()) {
        std::fprintf(stderr, "run %d, %zu lanes: %s\n", number, lanes, run.error.c_str());
        return false;
    }
    std::printf("run %d, %zu lanes %s: %s, first %.1f ms; %s; %s, first return %.1f ms; %d lanes in sight exact\n",
                number, lanes, held == Held::Columns ? "in columns" : "mapped",
                summary("wheel", run.figures.wheel).c_str(), run.figures.firstWheel,
                summary("scroll", run.figures.scroll).c_str(), summary("resize", run.figures.resize).c_str(),
                run.figures.firstReturn, run.checkedLanes);
    // Each wheel step in its order, for a look at where the slow ones fall.
    if (std::getenv("OSTREL_BENCH_EACH_STEP") != nullptr) {
        std::printf("  wheel steps (ms):");
        for (const double ms : run.figures.wheel) {
            std::printf(" %.1f", ms);
        }
        std::printf("\n");
    }
    std::fflush(stdout);
    return true;
}

int stepRepeatedly(const char* path, std::size_t lanes, int runs, Held held) {
    for (int i = 0; i < runs; ++i) {
        if (!stepOnce(path, lanes, i + 1, held)) {
            return 1;
        }
    }
    return 0;
}

// RUNS rounds of 8, 32 and 64 lanes, each log mapped and then in columns of its own, a line a run.
int stepEveryWay(int runs) {
    for (const std::size_t lanes : {8, 32, 64}) {
        const LogFile file(lanes);
        if (!file.written()) {
            std::fprintf(stderr, "the log of %zu lanes could not be written\n", lanes);
            return 1;
        }
        for (int i = 0; i < runs; ++i) {
            for (const Held held : {Held::Mapped, Held::Columns}) {
                if (!stepOnce(file.path().c_str(), lanes, i + 1, held)) {
                    return 1;
                }
            }
        }
    }
    return 0;
}

// ---- The first return to the full size ----

// One fresh run's first return to the full width after a narrower one: from the new size sent to the last drawing of
// the wave area (seen from outside, and as the process saw its views paint), or that none came within the bound.
struct Return {
    std::optional<double> drawn;   // ms to the last drawing of the wave area, seen from outside
    double firstDrawn = 0.0;       // and to the first
    std::optional<double> painted; // ms from the window's new size to the last paint of a lane's view, in the run
    int paints = 0;                // paints of the lanes' views after the new size
    long minorFaults = 0;          // page faults of the run since the new size
    long majorFaults = 0;
    std::optional<double> drawnLate; // for a run that drew nothing in time: when it drew after all, if it did
    // The lanes in sight whose view shows no pixel of their wave once the drawing stopped, and still at the bound
    // (empty when every lane shows its wave), as the display shows them.
    std::string bareAtQuiet;
    std::string bareAtBound;
    std::string error;
};

constexpr int kReturnBoundMilliseconds = 3000;
constexpr int kLateBoundMilliseconds = 20000;

// With `afterSteps`, the run is first zoomed and scrolled as --steps does (untimed), so that the view no longer
// follows the window's size.
Return returnOnce(const std::filesystem::path& file, std::size_t lanes, int settleMilliseconds, bool afterSteps,
                  int shrunkWidth, int shrunkHeight) {
    Return result;
    ShownLog shown(file, lanes, Held::Mapped, settleMilliseconds);
    const std::optional<ShownWindow> shownWindow = windowOf(shown);
    if (!shownWindow) {
        result.error = "the log was not shown";
        return result;
    }
    const auto& [window, wheelX, wheelY, scrollX, scrollY, scrollMax, notch, waves] = *shownWindow;
    bench_damage::WindowDriver driver(static_cast<std::uint32_t>(window));
    if (!driver.ok()) {
        result.error = "the display offers no damage or test extension";
        return result;
    }
    const auto settle = [&] { driver.lastDrawingBeforeQuiet(kQuietMilliseconds, kStepTimeoutMilliseconds); };
    if (afterSteps) {
        driver.movePointer(wheelX, wheelY);
        settle();
        for (const bool in : {true, false, true}) {
            for (int n = 0; n < kZoomNotches; ++n) {
                driver.turnWheel(in);
                settle();
            }
        }
        driver.movePointer(scrollX, scrollY);
        settle();
        const int scrollNotches = notch > 0 ? std::min(kMostScrollNotches, scrollMax / notch) : 0;
        for (const bool down : {true, false}) {
            for (int n = 0; n < scrollNotches; ++n) {
                driver.turnWheel(!down);
                settle();
            }
        }
    }
    // The lanes in sight that show no wave, or why that could not be told.
    const auto bare = [&shown]() -> std::string {
        const std::string answer = shown.ask("shown");
        int inSight = 0;
        int used = 0;
        if (std::sscanf(answer.c_str(), "shown %d%n", &inSight, &used) != 1 || inSight == 0) {
            return "(not told: " + answer + ")";
        }
        std::string lanesBare = answer.substr(static_cast<std::size_t>(used));
        while (!lanesBare.empty() && (lanesBare.back() == '\n' || lanesBare.back() == ' ')) {
            lanesBare.pop_back();
        }
        return lanesBare;
    };
    // Every lane in sight shows its wave once the open's drawing has stopped (the run says it is ready with its last
    // frame still to come).
    if (settleMilliseconds >= 0) {
        driver.lastDrawingBeforeQuiet(kQuietMilliseconds, kReturnBoundMilliseconds);
        if (const std::string before = bare(); !before.empty()) {
            result.error = "lanes without their wave before the shrink:" + before;
            return result;
        }
    }
    driver.resize(shrunkWidth, shrunkHeight);
    // OSTREL_BENCH_RETURN_AFTER=MS: the return that many ms after the shrink (up to MS, at random, for a negative MS),
    // whatever the shrink has drawn by then; else once its drawing stopped.
    if (const char* after = std::getenv("OSTREL_BENCH_RETURN_AFTER")) {
        int ms = std::atoi(after);
        if (ms < 0) {
            ms = static_cast<int>(bench_damage::monotonicNanoseconds() / 1000 % static_cast<std::int64_t>(1 - ms));
        }
        driver.pause(ms);
    } else {
        driver.lastDrawingBeforeQuiet(kQuietMilliseconds, kReturnBoundMilliseconds);
    }
    if (std::getenv("OSTREL_BENCH_PAGEOUT") != nullptr) {
        shown.ask("pageout");
    }
    const std::int64_t sent = bench_damage::monotonicNanoseconds();
    driver.resize(kWidth, kHeight);
    if (std::optional<std::int64_t> last =
            driver.lastDrawingBeforeQuiet(kQuietMilliseconds, kReturnBoundMilliseconds, &waves)) {
        result.firstDrawn = static_cast<double>(driver.firstDrawing() - sent) * 1e-6;
        // Pages the system took back are read from the disk before the waves are drawn for the new size: the last
        // drawing is the one after the read.
        const std::int64_t bound = sent + static_cast<std::int64_t>(kReturnBoundMilliseconds) * 1000000;
        while (shown.ask("reading").rfind("reading 1", 0) == 0) {
            const std::int64_t now = bench_damage::monotonicNanoseconds();
            if (now >= bound) {
                last.reset();
                break;
            }
            if (const auto later = driver.lastDrawingBeforeQuiet(kQuietMilliseconds,
                                                                 static_cast<int>((bound - now) / 1000000), &waves)) {
                last = later;
            }
        }
        if (last) {
            result.drawn = static_cast<double>(*last - sent) * 1e-6;
        }
    }
    result.bareAtQuiet = bare();
    if (!result.bareAtQuiet.empty()) {
        // Still bare at the bound?
        const std::int64_t bound = sent + static_cast<std::int64_t>(kReturnBoundMilliseconds) * 1000000;
        if (const std::int64_t now = bench_damage::monotonicNanoseconds(); now < bound) {
            driver.lastDrawingBeforeQuiet(static_cast<int>((bound - now) / 1000000),
                                          static_cast<int>((bound - now) / 1000000), &waves);
        }
        result.bareAtBound = bare();
    }
    if (!result.drawn) {
        if (const std::optional<std::int64_t> late =
                driver.lastDrawingBeforeQuiet(kQuietMilliseconds, kLateBoundMilliseconds, &waves)) {
            result.drawnLate = static_cast<double>(*late - sent) * 1e-6;
        }
    }
    long long resized = 0;
    int width = 0;
    long long lastPaint = 0;
    if (std::sscanf(shown.ask("trace").c_str(), "trace %lld %d %d %lld %ld %ld", &resized, &width, &result.paints,
                    &lastPaint, &result.minorFaults, &result.majorFaults) == 6 &&
        width == kWidth && result.paints > 0) {
        result.painted = static_cast<double>(lastPaint - resized) * 1e-6;
    }
    const std::string checked = shown.ask("check");
    if (checked.rfind("ok ", 0) != 0) {
        result.error = "drawn wrong after the return: " + checked;
    }
    return result;
}

// RUNS fresh processes, each shrunk `settleMilliseconds` after its waves showed and then returned to the full size;
// a line a run, then the share drawn within the bound and the times' p50 and p95.
int returnRepeatedly(const char* path, std::size_t lanes, int runs, int settleMilliseconds, bool afterSteps,
                     int shrunkWidth, int shrunkHeight) {
    std::vector<double> drawn;
    std::vector<double> painted;
    int failed = 0;
    for (int i = 0; i < runs; ++i) {
        const Return run = returnOnce(path, lanes, settleMilliseconds, afterSteps, shrunkWidth, shrunkHeight);
        if (run.drawn && run.bareAtBound.empty()) {
            drawn.push_back(*run.drawn);
        }
        if (run.painted) {
            painted.push_back(*run.painted);
        }
        std::printf("run %d: ", i + 1);
        if (run.drawn) {
            std::printf("wave area drawn %.1f ms (first %.1f ms)", *run.drawn, run.firstDrawn);
        } else if (run.drawnLate) {
            std::printf("NOTHING drawn within %d ms (drawn after %.1f ms)", kReturnBoundMilliseconds, *run.drawnLate);
        } else {
            std::printf("NOTHING drawn within %d ms", kReturnBoundMilliseconds + kLateBoundMilliseconds);
        }
        std::printf("; views painted %d times, the last %.1f ms after the new size; faults %ld minor %ld major",
                    run.paints, run.painted.value_or(-1.0), run.minorFaults, run.majorFaults);
        if (!run.bareAtQuiet.empty()) {
            std::printf("; WAVES NOT SHOWN once quiet in lanes%s, at %d ms in lanes [%s]", run.bareAtQuiet.c_str(),
                        kReturnBoundMilliseconds, run.bareAtBound.c_str());
        }
        std::printf("%s%s\n", run.error.empty() ? "" : "; ", run.error.c_str());
        std::fflush(stdout);
        failed += run.error.empty() ? 0 : 1;
    }
    std::printf("drawn within %d ms: %zu of %d; %s; %s\n", kReturnBoundMilliseconds, drawn.size(), runs,
                summary("drawn", drawn).c_str(), summary("painted", painted).c_str());
    return failed == 0 && static_cast<int>(drawn.size()) == runs ? 0 : 1;
}

// ---- Closing the tab while its waves are read back from a slow disk ----

// Reads of a process from a disk held to a number a second, by a control group of its own (the block I/O controller);
// `whyNot` says why not where that cannot be had.
class HeldReads {
public:
    HeldReads(const std::filesystem::path& file, unsigned perSecond) {
        struct stat status {};
        if (::stat(file.c_str(), &status) != 0) {
            whyNot = "no " + file.string();
            return;
        }
        disk_ = std::to_string(major(status.st_dev)) + ":" + std::to_string(minor(status.st_dev));
        group_ = ostrel_test::LimitedGroup::make(ostrel_test::LimitedGroup::Kind::Reads, whyNot);
        if (group_ && !limit(perSecond)) {
            whyNot = "reads from " + file.string() + " (disk " + disk_ + ") cannot be held: not on a disk of its own";
        }
    }

    // 0: as fast as the disk goes.
    bool limit(unsigned perSecond) { return group_ && group_->limitReadOps(disk_, perSecond); }
    bool take(pid_t pid) { return group_ && group_->take(pid); }

    std::string whyNot;

private:
    std::string disk_;
    std::unique_ptr<ostrel_test::LimitedGroup> group_;
};

struct Close {
    double waited = 0.0; // ms, the window's longest wait from the close until the tab had gone
    double gone = 0.0;   // ms to the tab gone
    std::string error;
};

constexpr int kReadingBoundMilliseconds = 20000;

Close closeOnce(const std::filesystem::path& file, std::size_t lanes, unsigned perSecond) {
    Close result;
    HeldReads held(file, 0);
    if (!held.whyNot.empty()) {
        result.error = held.whyNot;
        return result;
    }
    ShownLog shown(file, lanes, Held::Mapped, 500);
    const std::optional<ShownWindow> shownWindow = windowOf(shown);
    if (!shownWindow) {
        result.error = "the log was not shown";
        return result;
    }
    bench_damage::WindowDriver driver(static_cast<std::uint32_t>(shownWindow->id));
    if (!driver.ok()) {
        result.error = "the display offers no damage or test extension";
        return result;
    }
    driver.lastDrawingBeforeQuiet(kQuietMilliseconds, kStepTimeoutMilliseconds);
    if (!held.take(shown.pid()) || !held.limit(perSecond)) {
        result.error = "the run's reads could not be held to " + std::to_string(perSecond) + " a second";
        return result;
    }
    if (shown.ask("pageout") != "pageout 0\n") {
        result.error = "the log's pages could not be given back";
        return result;
    }
    driver.resize(kWidth - kNarrower, kHeight);
    const std::int64_t bound =
        bench_damage::monotonicNanoseconds() + static_cast<std::int64_t>(kReadingBoundMilliseconds) * 1000000;
    bool reading = false;
    while (!(reading = shown.ask("reading") == "reading 1\n") && bench_damage::monotonicNanoseconds() < bound) {
        driver.pause(10);
    }
    if (!reading) {
        held.limit(0);
        result.error = "the waves for the new size read nothing from the disk";
        return result;
    }
    long long waited = 0;
    long long gone = 0;
    const std::string closed = shown.ask("close");
    // What the closed tab's frames still read goes as fast as the disk goes.
    held.limit(0);
    if (std::sscanf(closed.c_str(), "closed %lld %lld", &waited, &gone) != 2) {
        result.error = "the tab was not closed: " + closed;
        return result;
    }
    result.waited = static_cast<double>(waited);
    result.gone = static_cast<double>(gone);
    return result;
}

// The tab closed while its levels are built from the disk: its pages taken back before it is made, its reads held to
// `perSecond` (0: as fast as the disk goes), closed once a few pages were read again.
Close closeBuildingOnce(const std::filesystem::path& file, std::size_t lanes, unsigned perSecond) {
    Close result;
    HeldReads held(file, 0);
    if (!held.whyNot.empty()) {
        result.error = held.whyNot;
        return result;
    }
    ShownLog shown(file, lanes, Held::Building, 0);
    if (!shown.started() || shown.next() != "read\n") {
        result.error = "the log was not read";
        return result;
    }
    if (!held.take(shown.pid()) || !held.limit(perSecond)) {
        result.error = "the run's reads could not be held to " + std::to_string(perSecond) + " a second";
        return result;
    }
    if (shown.ask("held").rfind("window ", 0) != 0) {
        result.error = "the log's tab was not made";
        return result;
    }
    const auto building = [&](std::size_t& pages) {
        int under = 0;
        return std::sscanf(shown.ask("building").c_str(), "building %d %zu", &under, &pages) == 2 && under == 1;
    };
    std::size_t first = 0;
    std::size_t now = 0;
    if (!building(first)) {
        result.error = "the levels were built before the close";
        return result;
    }
    const std::int64_t bound =
        bench_damage::monotonicNanoseconds() + static_cast<std::int64_t>(kReadingBoundMilliseconds) * 1000000;
    while (building(now) && now < first + 2 && bench_damage::monotonicNanoseconds() < bound) {
        usleep(10000);
    }
    if (!building(now) || now < first + 2) {
        held.limit(0);
        result.error = "the levels were built, or read nothing from the disk, before the close";
        return result;
    }
    long long waited = 0;
    long long gone = 0;
    const std::string closed = shown.ask("close");
    held.limit(0);
    if (std::sscanf(closed.c_str(), "closed %lld %lld", &waited, &gone) != 2) {
        result.error = "the tab was not closed: " + closed;
        return result;
    }
    result.waited = static_cast<double>(waited);
    result.gone = static_cast<double>(gone);
    return result;
}

int closeRepeatedly(const char* path, std::size_t lanes, unsigned perSecond, int runs, bool building) {
    std::vector<double> waits;
    for (int i = 0; i < runs; ++i) {
        const Close run = building ? closeBuildingOnce(path, lanes, perSecond) : closeOnce(path, lanes, perSecond);
        if (!run.error.empty()) {
            std::fprintf(stderr, "run %d: %s\n", i + 1, run.error.c_str());
            return 1;
        }
        waits.push_back(run.waited);
        std::printf("run %d, %u reads a second: the window waited %.0f ms on the close, the tab gone after %.0f ms\n",
                    i + 1, perSecond, run.waited, run.gone);
        std::fflush(stdout);
    }
    std::printf("%u reads a second: %s\n", perSecond, summary("the window's wait on the close", waits).c_str());
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    if (argc == 6 && std::strcmp(argv[1], "--show") == 0 && std::getenv("OSTREL_BENCH_STUDIO") != nullptr) {
        return showInStudio(argc, argv, argv[2], std::strtoull(argv[3], nullptr, 10), std::atoi(argv[5]));
    }
    if (argc == 6 && std::strcmp(argv[1], "--show") == 0) {
        const Held held = std::strcmp(argv[4], "columns") == 0    ? Held::Columns
                          : std::strcmp(argv[4], "building") == 0 ? Held::Building
                                                                  : Held::Mapped;
        return show(argc, argv, argv[2], std::strtoull(argv[3], nullptr, 10), held, std::atoi(argv[5]));
    }
    if (argc == 4 && std::strcmp(argv[1], "--write") == 0) {
        return writeLog(argv[2], std::strtoull(argv[3], nullptr, 10)) ? 0 : 1;
    }
    const char* platform = std::getenv("QT_QPA_PLATFORM");
    const bool offscreen = platform != nullptr && std::string(platform) == "offscreen";
    if (offscreen || (platform == nullptr && std::getenv("DISPLAY") == nullptr)) {
        std::fprintf(stderr, "bench_wave_steps drives its window through the X server: run it under xvfb-run -a with "
                             "QT_QPA_PLATFORM=xcb\n");
        return 2;
    }
    if (argc >= 4 && argc <= 6 && std::strcmp(argv[1], "--steps") == 0) {
        const Held held = argc == 6 && std::strcmp(argv[5], "columns") == 0 ? Held::Columns : Held::Mapped;
        return stepRepeatedly(argv[2], std::strtoull(argv[3], nullptr, 10), argc >= 5 ? std::atoi(argv[4]) : 1, held);
    }
    if (argc >= 4 && argc <= 8 && std::strcmp(argv[1], "--returns") == 0) {
        int shrunkWidth = kWidth - kNarrower;
        int shrunkHeight = kHeight;
        if (argc >= 7 && std::sscanf(argv[6], "%dx%d", &shrunkWidth, &shrunkHeight) != 2) {
            std::fprintf(stderr, "the shrunk size is WIDTHxHEIGHT\n");
            return 2;
        }
        return returnRepeatedly(argv[2], std::strtoull(argv[3], nullptr, 10), argc >= 5 ? std::atoi(argv[4]) : 1,
                                argc >= 6 ? std::atoi(argv[5]) : 0, argc >= 8 && std::strcmp(argv[7], "steps") == 0,
                                shrunkWidth, shrunkHeight);
    }
    if (argc >= 5 && argc <= 6 &&
        (std::strcmp(argv[1], "--closes") == 0 || std::strcmp(argv[1], "--closes-building") == 0)) {
        return closeRepeatedly(argv[2], std::strtoull(argv[3], nullptr, 10),
                               static_cast<unsigned>(std::strtoul(argv[4], nullptr, 10)),
                               argc == 6 ? std::atoi(argv[5]) : 1, std::strcmp(argv[1], "--closes-building") == 0);
    }
    if (argc >= 2 && argc <= 3 && std::strcmp(argv[1], "--every-way") == 0) {
        return stepEveryWay(argc == 3 ? std::atoi(argv[2]) : 1);
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
