// What the user meets when opening a log: the time from the click to the first drawn waves in the real log tab, and
// how late the window answers meanwhile.
//
// For each size a log of 8 signals is written once to a temporary file; each iteration is one fresh process that
// opens it as the studio does: above the studio's threshold (4 MB) the loading page shows while the studio's
// background loader reads the file through the resource service on a worker thread, and the log tab takes the page's
// place; a smaller file is read at once. The log tab makes its levels of detail on workers and adds the lanes; the
// process waits until every lane in sight has painted its waves. That run checks
// what it drew (8 lanes, the whole recording in sight, each column's drawn range against a direct min/max of the
// samples in it) and prints its figures:
//
//   bench_log_open --write FILE SAMPLES         writes the log of SAMPLES samples per signal
//   bench_log_open --open FILE SAMPLES [OPENS]  opens that log in OPENS fresh processes (1), a line of figures each
//   bench_log_open --open-once FILE SAMPLES     prints "SECONDS READ_SECONDS PEAK_BYTES_PER_VALUE LATENESS_MS
//                                               READ_LATENESS_MS CLICK_NS SETTLED_NS MAPPED"
//
// With OSTREL_BENCH_OPEN_PROGRAM naming another build of this program, the opens run that program's --open-once
// instead (an older build, say, to alternate with this one open by open); everything else is measured here alike.
// Each open runs on the processors this benchmark may use (start it under taskset to choose them); each line says how
// many, and the machine's load average as it began.
//
// The peak resident memory is the whole process's (the toolkit's and the display's share included), per value of
// the log. The benchmark also reads the open's process from outside every 2 ms while it opens the log: the peak of
// its anonymous memory (RssAnon: memory of its own, the toolkit's included, but not the file's pages it maps from the
// page cache, which are the machine's to drop), per value, from the click until the waves have settled. MAPPED says
// whether the log's columns view the file in place (1) or were copied into memory of the log's own (0). How late the
// window answers is seen from outside the process, as the user meets it: the benchmark pings the open's window every 10
// ms as a window manager does (see WindowPinger) from the click until a second after the waves are drawn, and takes the
// longest that a ping waited for its answer. Inside, a 10 ms timer on the GUI thread notes how far it ran past its due
// over the same span (see LatenessProbe), and while the file was read. The benchmark reports the worst of its opens,
// and each open's in its label. With standard input a pipe, the open-once run first prints "window ID" and waits for a
// line on standard input before the click: the pinger's start. The window is pinged through the X server: run it on a
// display (xvfb-run -a with QT_QPA_PLATFORM=xcb).
//
// aim BM_OpenLog: 1,000 samples under 1 s; 10^8 values under 0.8 s on three processors, 10^9 under 12 s; at most
// 5-6.4 anonymous bytes per value at 10^8 and 10^9; every ping answered within 50 ms
#include "app/loading/BackgroundResourceLoader.h"
#include "core/LoadProgress.h"
#include "core/files/ReadableFile.h"
#include "model/files/log/StudioLogParser.h"
#include "model/resources/Log.h"
#include "model/resources/ResourceDTO.h"
#include "model/resources/ResourceKinds.h"
#include "support/NullAccessoryBuilder.h"
#include "support/ProjectStack.h"

#include "waveviewer/qt/DrawnColumns.h"

#include "BenchFiles.h"
#include "WindowPinger.h"

#include <benchmark/benchmark.h>

#include <poll.h>
#include <sched.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QMainWindow>
#include <QTimer>
#include <QVBoxLayout>
#include <QWidget>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "core/Logger.h"
#include "shell/qt/QtUIController.h"
#include "studio/qt/ToolkitSettings.h"
#include "tabs/qt/loading/QtLoadingTab.h"
#include "tabs/qt/log/QtLogTab.h"
#include "widgets/qt/assets/QtAssetManager.h"
#include "widgets/theme/AssetsLoader.h"

extern char** environ;

namespace {

constexpr std::size_t SIGNALS = 8;
constexpr double PERIOD = 1e-5;

// Signal k at sample i: sines of their own speeds with a little noise, a square wave and a sawtooth.
double valueOf(std::size_t i, std::size_t k) {
    const double t = static_cast<double>(i) * PERIOD;
    std::uint64_t h = (i + 1) * 0x9E3779B97F4A7C15ull ^ (k + 1) * 0xBF58476D1CE4E5B9ull;
    h ^= h >> 31;
    const double jitter = (static_cast<double>(h & 0xffff) / 65535.0 - 0.5) * 0.1;
    if (k == 6) {
        return std::fmod(t, 2.0) < 1.0 ? 1.0 : -1.0;
    }
    if (k == 7) {
        return std::fmod(t * 3.0, 1.0);
    }
    return static_cast<double>(k) + std::sin(t * (0.5 + static_cast<double>(k) * 7.0)) + jitter;
}

void writeLog(const std::filesystem::path& path, std::size_t samples) {
    if (!bench::writeOslog(
            path, SIGNALS, samples, [](std::size_t i) { return static_cast<double>(i) * PERIOD; }, valueOf)) {
        std::fprintf(stderr, "cannot write %s\n", path.c_str());
        std::exit(1);
    }
}

// The tab area in the main window's column.
class AreaShowable : public UIShowable {
public:
    void* getShowable() override { return widget; }
    QWidget* widget = new QWidget();
};

// Counts the paints of the widgets it watches.
class PaintCounter : public QObject {
public:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint) {
            ++paints[watched];
        }
        return QObject::eventFilter(watched, event);
    }
    std::map<QObject*, long> paints;
};

// Empty when the tab draws the log right: 8 lanes on exactly the whole recording, lines in every column that holds
// samples, reaching their extremes within a few columns and drawing nothing beyond the samples about them (to 1 % of
// the signal's range).
std::optional<std::string> checkDrawn(QtLogTab& tab, const Log& log) {
    if (tab.viewer->waveLanes.size() != SIGNALS) {
        return "lanes: " + std::to_string(tab.viewer->waveLanes.size());
    }
    for (std::size_t k = 0; k < SIGNALS; ++k) {
        wave_viewer::WaveLane& lane = *tab.viewer->waveLanes[k];
        const LogColumn& times = log.signals[k].times;
        const LogColumn& values = log.signals[k].values;
        const double origin = times.front();
        const double end = times.back() - origin;
        lane.catchUp(); // a lane out of sight is only marked stale by the fit
        const double left = lane.getXFromViewPort(0.0);
        const double right = lane.getXFromViewPort(lane.getViewWidth());
        const double pixel = (right - left) / lane.getViewWidth();
        if (std::abs(left) > 2.0 * pixel || std::abs(right - end) > 2.0 * pixel) {
            return "lane " + std::to_string(k) + " shows [" + std::to_string(left) + ", " + std::to_string(right) +
                   "] of a log ending at " + std::to_string(end);
        }
        const auto columns = waveviewer_test::drawnColumns(lane);
        const double range = lane.waves.front()->yAxis->max - lane.waves.front()->yAxis->min;
        // The samples' range in each column.
        std::vector<std::pair<double, double>> sampled(
            columns.size(), {std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity()});
        std::size_t i = 0;
        while (i < times.size() && times[i] - origin < left) {
            ++i;
        }
        for (std::size_t c = 0; c < columns.size(); ++c) {
            const double t1 = lane.getXFromViewPort(static_cast<double>(c) + 1.0);
            for (; i < times.size() && times[i] - origin < t1; ++i) {
                sampled[c].first = std::min(sampled[c].first, values[i]);
                sampled[c].second = std::max(sampled[c].second, values[i]);
            }
        }
        // Each level of detail keeps the first, last, lowest and highest sample of each window of the level below,
        // and at the fitted zoom the windows of the levels shown and below together span up to about eight columns:
        // about each column, the lines reach the extremes of its samples and stay within those of the samples about
        // it.
        constexpr std::size_t REACH = 8;
        const double slack = 0.01 * range;
        for (std::size_t c = 0; c < columns.size(); ++c) {
            if (!(sampled[c].first <= sampled[c].second)) {
                continue;
            }
            const std::size_t from = c >= REACH ? c - REACH : 0;
            const std::size_t to = std::min(columns.size() - 1, c + REACH);
            double drawnLow = std::numeric_limits<double>::infinity();
            double drawnHigh = -drawnLow;
            double sampledLow = drawnLow;
            double sampledHigh = -drawnLow;
            for (std::size_t d = from; d <= to; ++d) {
                drawnLow = std::min(drawnLow, columns[d].first);
                drawnHigh = std::max(drawnHigh, columns[d].second);
                sampledLow = std::min(sampledLow, sampled[d].first);
                sampledHigh = std::max(sampledHigh, sampled[d].second);
            }
            const bool drawnHere = columns[c].first <= columns[c].second;
            // Near the edges the extremes may be drawn just out of sight.
            const bool inner = c >= REACH && c + REACH < columns.size();
            const bool reaches =
                !inner || (drawnLow <= sampled[c].first + slack && drawnHigh >= sampled[c].second - slack);
            const bool within = columns[c].first >= sampledLow - slack && columns[c].second <= sampledHigh + slack;
            if (!drawnHere || !reaches || !within) {
                return "lane " + std::to_string(k) + ", column " + std::to_string(c) + ": drawn [" +
                       std::to_string(columns[c].first) + ", " + std::to_string(columns[c].second) + "], about it [" +
                       std::to_string(drawnLow) + ", " + std::to_string(drawnHigh) + "]; samples [" +
                       std::to_string(sampled[c].first) + ", " + std::to_string(sampled[c].second) + "], about it [" +
                       std::to_string(sampledLow) + ", " + std::to_string(sampledHigh) + "]";
            }
        }
    }
    return std::nullopt;
}

// How late the GUI thread gets to its timers: a 10 ms timer on it notes each tick's lateness, the time past its due.
// It does nothing else: work of its own (it once mapped memory on each tick, to meet a worker holding the
// address-space lock) would make the window it measures slower than the user's. The pings see the window as it is.
class LatenessProbe {
public:
    static constexpr int kIntervalMilliseconds = 10;

    LatenessProbe() {
        timer_.setTimerType(Qt::PreciseTimer);
        timer_.setInterval(kIntervalMilliseconds);
        QObject::connect(&timer_, &QTimer::timeout, [this] { tick(); });
    }
    void start() {
        clock_.start();
        last_ = 0;
        timer_.start();
    }
    void stop() {
        tick();
        timer_.stop();
    }
    // The longest that the GUI thread kept the timer waiting past its due, since start.
    qint64 worstLateness() const { return worst_; }
    // Starts a new phase: worstLateness() goes on over all of them, phaseWorst() from here on.
    qint64 endPhase() {
        tick();
        const qint64 phase = phaseWorst_;
        phaseWorst_ = 0;
        return phase;
    }

private:
    void tick() {
        const qint64 now = clock_.elapsed();
        worst_ = std::max(worst_, now - last_ - kIntervalMilliseconds);
        phaseWorst_ = std::max(phaseWorst_, now - last_ - kIntervalMilliseconds);
        last_ = now;
    }

    QTimer timer_;
    QElapsedTimer clock_;
    qint64 last_ = 0;
    qint64 worst_ = 0;
    qint64 phaseWorst_ = 0;
};

// How long the open-once run goes on after the waves are drawn, still answering pings and ticking.
constexpr int kSettleMilliseconds = 1000;
// And then, answering the pings sent meanwhile, before it checks what it drew (which keeps the window busy for a
// while).
constexpr int kAnswerMilliseconds = 200;

// Run by the benchmark, which pings the window: it says when to click through standard input.
bool pacedByParent() {
    struct stat input {};
    return fstat(STDIN_FILENO, &input) == 0 && S_ISFIFO(input.st_mode);
}

// Lets the window answer until a line arrives on standard input; false after 60 s or at its end.
bool waitForGo() {
    QElapsedTimer waited;
    waited.start();
    while (waited.elapsed() < 60000) {
        QApplication::processEvents(QEventLoop::AllEvents, 5);
        pollfd input{STDIN_FILENO, POLLIN, 0};
        if (poll(&input, 1, 0) > 0) {
            char byte = 0;
            while (read(STDIN_FILENO, &byte, 1) == 1 && byte != '\n') {
            }
            return byte == '\n';
        }
    }
    return false;
}

// The open-once run; 0 and one line of figures when it drew the log right.
int openOnce(int argc, char** argv, const char* path, std::size_t samples) {
    // The log writes to standard output, where the figures go: none of its lines.
    ostrel::log.setThreshold(ostrel::ERROR + 1);
    applyToolkitSettings();
    QApplication application(argc, argv);
    QtAssetManager manager;
    AssetsLoader("light").loadAssets(&manager);
    ostrel_test::NullAccessoryBuilder dialogs;
    // The tab area, on screen before the click, in a main window made as the studio makes its own.
    QMainWindow window;
    window.resize(1280, 1000);
    QtUIController controller(application, window);
    AreaShowable area;
    auto* layout = new QVBoxLayout(area.widget);
    layout->setContentsMargins(0, 0, 0, 0);
    controller.setShowable(&area);
    window.show();
    for (int i = 0; i < 100; ++i) {
        QApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    if (pacedByParent()) {
        std::printf("window %llu\n", static_cast<unsigned long long>(window.winId()));
        std::fflush(stdout);
        if (!waitForGo()) {
            std::fprintf(stderr, "no word to start from the benchmark\n");
            return 1;
        }
    }
    // The services the studio reads a log file through.
    ostrel_test::ProjectStack services;
    StudioLogParser parser;
    const std::string file = path;
    BackgroundResourceLoader loader(manager, services.projectService, dialogs,
                                    [&services, &parser, file](const OpenedResource& opened, LoadProgress& progress) {
                                        return services.resourceService.loadOpened(parser, *opened.file, file,
                                                                                   &progress);
                                    });

    // The click: a file above the studio's threshold is read on a worker behind the loading page, and the log tab
    // takes the page's place once it is read; a smaller one is read at once, on the GUI thread.
    LatenessProbe probe;
    QElapsedTimer clock;
    clock.start();
    const std::int64_t clickedAt = bench_ping::monotonicNanoseconds();
    probe.start();
    const std::vector<std::string> resourcePath{"projects", "bench", resource_kind::LOG, "bench"};
    // As the studio does: the file is opened once, its size says where it is read, and the read reads that open file.
    OpenedResource opened;
    opened.segments = resourcePath;
    opened.file = std::make_shared<const ReadableFile>(file);
    std::shared_ptr<LoadProgress> progress = BackgroundResourceLoader::progressFor(resourcePath);
    std::unique_ptr<QtLoadingTab> page;
    std::shared_ptr<Log> log;
    std::unique_ptr<QtLogTab> tab;
    double readSeconds = 0.0;
    bool delivered = false;
    qint64 readLateness = 0;
    const auto show = [&](std::unique_ptr<ResourceDTO> read) {
        delivered = true;
        readSeconds = static_cast<double>(clock.nsecsElapsed()) * 1e-9;
        readLateness = probe.endPhase();
        log = read ? std::dynamic_pointer_cast<Log>(read->resource) : nullptr;
        if (!log) {
            return;
        }
        tab = std::make_unique<QtLogTab>(nullptr, &manager, std::move(read), &dialogs);
        if (page) {
            static_cast<QWidget*>(page->getShowable())->hide();
        }
        layout->addWidget(static_cast<QWidget*>(tab->getShowable()));
        tab->loaded();
    };
    if (BackgroundResourceLoader::isLarge(opened)) {
        page = std::make_unique<QtLoadingTab>("bench", progress, &manager);
        layout->addWidget(static_cast<QWidget*>(page->getShowable()));
        loader.start(opened, progress, show);
    } else {
        show(services.resourceService.loadOpened(parser, *opened.file, file));
    }
    // Waiting for the window's events as the studio's own loop does, not polling for them: a polling loop would take a
    // processor from the open it measures. The probe's timer wakes it every 10 ms.
    while (!delivered) {
        QApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    }
    if (!log || log->signals.size() != SIGNALS || log->signals.front().values.size() != samples) {
        std::fprintf(stderr, "%s was not read whole\n", path);
        return 1;
    }

    PaintCounter counter;
    bool watching = false;
    const auto drawn = [&] {
        if (!tab->isReady() || tab->viewer->refitQueued || tab->viewer->fittedWidth <= 0.0) {
            return false;
        }
        if (!watching) {
            for (const auto& lane : tab->viewer->waveLanes) {
                lane->view->viewport()->installEventFilter(&counter);
                lane->view->viewport()->update();
            }
            watching = true;
        }
        // The lanes in sight (the others lie below, in the scrolled column).
        for (const auto& lane : tab->viewer->waveLanes) {
            QWidget* viewport = lane->view->viewport();
            if (!viewport->visibleRegion().isEmpty() && counter.paints[viewport] == 0) {
                return false;
            }
        }
        return counter.paints[tab->viewer->waveLanes.front()->view->viewport()] > 0;
    };
    while (!drawn()) {
        QApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
        if (clock.elapsed() > (std::getenv("OSTREL_BENCH_QUICK") ? 20000 : 600000)) {
            std::fprintf(stderr, "the waves were not drawn within 10 minutes (ready %d, fitted width %g, lanes %zu)\n",
                         tab->isReady() ? 1 : 0, tab->viewer->fittedWidth, tab->viewer->waveLanes.size());
            return 1;
        }
    }
    const double seconds = static_cast<double>(clock.nsecsElapsed()) * 1e-9;
    // The waves settle: whatever the open left for later (a refit on the last size, lanes painted again) runs now.
    QElapsedTimer settling;
    settling.start();
    while (settling.elapsed() < kSettleMilliseconds) {
        QApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    const std::int64_t settledAt = bench_ping::monotonicNanoseconds();
    probe.stop();
    // The pings sent up to now get their answers before the checks below keep the window busy.
    settling.restart();
    while (settling.elapsed() < kAnswerMilliseconds) {
        QApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    // A picture of the window as the open left it, to look at.
    if (const char* picture = std::getenv("OSTREL_BENCH_PICTURE")) {
        window.grab().save(QString::fromUtf8(picture));
    }

    if (std::optional<std::string> wrong = checkDrawn(*tab, *log)) {
        std::fprintf(stderr, "drawn wrong: %s\n", wrong->c_str());
        return 1;
    }
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    const double peakPerValue = static_cast<double>(usage.ru_maxrss) * 1024.0 / static_cast<double>(samples * SIGNALS);
    const bool mapped = log->signals.front().values.stride() != sizeof(double);
    std::printf("%.6f %.6f %.3f %lld %lld %lld %lld %d\n", seconds, readSeconds, peakPerValue,
                static_cast<long long>(probe.worstLateness()), static_cast<long long>(readLateness),
                static_cast<long long>(clickedAt), static_cast<long long>(settledAt), mapped ? 1 : 0);
    tab.reset();
    page.reset();
    return 0;
}

// The log file of one size, written once and removed at exit.
class LogFile {
public:
    explicit LogFile(std::size_t samples) : samples_(samples), folder_(std::in_place) {
        path_ = folder_->path() / "bench.oslog";
        writeLog(path_, samples);
    }
    // A log written before, left where it is.
    LogFile(const std::filesystem::path& path, std::size_t samples) : samples_(samples), path_(path) {}

    const std::filesystem::path& path() const { return path_; }
    std::size_t samples() const { return samples_; }

private:
    std::size_t samples_;
    std::optional<bench::ScratchDir> folder_;
    std::filesystem::path path_;
};

// The line of figures an open-once run prints.
struct OpenFigures {
    double seconds = 0.0;
    double readSeconds = 0.0;
    double peakPerValue = 0.0;
    long long lateness = 0;     // ms, the GUI thread's timer
    long long readLateness = 0; // ms, the same while the file was read
    long long clickedAt = 0;    // ns on the monotonic clock
    long long settledAt = 0;

    int mapped = -1; // 1 mapped, 0 copied, -1 not said (an older build)

    static std::optional<OpenFigures> read(const char* line) {
        OpenFigures f;
        if (std::sscanf(line, "%lf %lf %lf %lld %lld %lld %lld %d", &f.seconds, &f.readSeconds, &f.peakPerValue,
                        &f.lateness, &f.readLateness, &f.clickedAt, &f.settledAt, &f.mapped) < 7) {
            return std::nullopt;
        }
        return f;
    }
};

// Reads another process's memory from outside every 2 ms: its anonymous and its peak resident memory, with the time of
// each reading, until stopped.
class MemoryWatch {
public:
    explicit MemoryWatch(pid_t process) : path_("/proc/" + std::to_string(process) + "/status") {
        thread_ = std::thread([this] {
            while (!stop_.load()) {
                read();
                usleep(2000);
            }
        });
    }
    ~MemoryWatch() { stop(); }
    void stop() {
        stop_.store(true);
        if (thread_.joinable()) {
            thread_.join();
        }
    }
    // The peak anonymous memory read between two times on the monotonic clock, in bytes.
    std::int64_t peakAnonymous(std::int64_t from, std::int64_t to) const {
        std::int64_t peak = 0;
        for (const Reading& reading : readings_) {
            if (reading.at >= from && reading.at <= to) {
                peak = std::max(peak, reading.anonymous);
            }
        }
        return peak;
    }
    // The last peak resident memory read (VmHWM), in bytes.
    std::int64_t peakResident() const { return peakResident_; }

private:
    struct Reading {
        std::int64_t at;
        std::int64_t anonymous;
    };
    void read() {
        std::ifstream status(path_);
        std::string line;
        Reading reading{bench_ping::monotonicNanoseconds(), -1};
        while (std::getline(status, line)) {
            long long kilobytes = 0;
            if (std::sscanf(line.c_str(), "RssAnon: %lld kB", &kilobytes) == 1) {
                reading.anonymous = kilobytes * 1024;
            } else if (std::sscanf(line.c_str(), "VmHWM: %lld kB", &kilobytes) == 1) {
                peakResident_ = std::max<std::int64_t>(peakResident_, kilobytes * 1024);
            }
        }
        if (reading.anonymous >= 0) {
            readings_.push_back(reading);
        }
    }

    std::string path_;
    std::vector<Reading> readings_; // written by the thread only, read once it is stopped
    std::int64_t peakResident_ = 0;
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

// What one open-once run gave: its figures (none when it failed) and how long the window kept the pings of the open
// waiting, at most, in milliseconds (-1 when it could not be pinged).
struct OpenRun {
    std::optional<OpenFigures> figures;
    double longestPingWait = -1.0;
    // Pings of the open that the window never answered, one by one (a later answer covered them).
    int unansweredPings = 0;
    // Peak anonymous memory from the click until the waves settled, and peak resident memory, in bytes.
    std::int64_t peakAnonymous = -1;
    std::int64_t peakResident = -1;
};

// The program whose --open-once runs: this one, or the build that OSTREL_BENCH_OPEN_PROGRAM names.
std::string openProgram() {
    if (const char* other = std::getenv("OSTREL_BENCH_OPEN_PROGRAM")) {
        return other;
    }
    return std::filesystem::read_symlink("/proc/self/exe").string();
}

// The machine's load average over the last minute, as the open started.
double loadAverage() {
    std::ifstream in("/proc/loadavg");
    double load = -1.0;
    in >> load;
    return load;
}

// The processors this benchmark, and each open it starts, may run on.
int usableProcessors() {
    cpu_set_t set;
    CPU_ZERO(&set);
    return sched_getaffinity(0, sizeof set, &set) == 0 ? CPU_COUNT(&set) : 0;
}

// Runs this program with --open-once, pinging its window from the click until the waves have settled.
OpenRun runOpenOnce(const LogFile& file) {
    int toChild[2];
    int fromChild[2];
    if (pipe(toChild) != 0) {
        return {};
    }
    if (pipe(fromChild) != 0) {
        close(toChild[0]);
        close(toChild[1]);
        return {};
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fromChild[1], STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, toChild[0], STDIN_FILENO);
    posix_spawn_file_actions_addclose(&actions, fromChild[0]);
    posix_spawn_file_actions_addclose(&actions, toChild[1]);
    std::string self = openProgram();
    std::string mode = "--open-once";
    std::string path = file.path().string();
    std::string samples = std::to_string(file.samples());
    char* argv[] = {self.data(), mode.data(), path.data(), samples.data(), nullptr};
    pid_t child = 0;
    const int spawned = posix_spawn(&child, self.c_str(), &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    close(fromChild[1]);
    close(toChild[0]);
    OpenRun run;
    std::unique_ptr<MemoryWatch> memory = spawned == 0 ? std::make_unique<MemoryWatch>(child) : nullptr;
    std::unique_ptr<bench_ping::WindowPinger> pinger;
    FILE* output = spawned == 0 ? fdopen(fromChild[0], "r") : nullptr;
    char* line = nullptr;
    std::size_t capacity = 0;
    while (output != nullptr && getline(&line, &capacity, output) > 0) {
        unsigned long long window = 0;
        if (std::sscanf(line, "window %llu", &window) == 1) {
            // The click once the window answers the pinger.
            pinger = std::make_unique<bench_ping::WindowPinger>(static_cast<std::uint32_t>(window), 10);
            for (int waited = 0; pinger->ok() && !pinger->answeredOnce() && waited < 30000; waited += 5) {
                usleep(5000);
            }
            if (write(toChild[1], "go\n", 3) != 3) {
                break;
            }
            continue;
        }
        run.figures = OpenFigures::read(line);
        break;
    }
    std::free(line);
    const std::int64_t ended = bench_ping::monotonicNanoseconds();
    if (memory) {
        memory->stop();
        if (run.figures) {
            run.peakAnonymous = memory->peakAnonymous(run.figures->clickedAt, run.figures->settledAt);
            run.peakResident = memory->peakResident();
        }
    }
    if (pinger) {
        pinger->stop();
    }
    close(toChild[1]);
    if (output != nullptr) {
        std::fclose(output);
    } else {
        close(fromChild[0]);
    }
    int status = 0;
    if (spawned != 0 || waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        return {};
    }
    if (pinger && pinger->ok() && run.figures) {
        const std::vector<bench_ping::WindowPinger::Ping> pings = pinger->pings();
        run.longestPingWait =
            bench_ping::WindowPinger::longestWait(pings, run.figures->clickedAt, run.figures->settledAt, ended);
        run.unansweredPings =
            bench_ping::WindowPinger::unanswered(pings, run.figures->clickedAt, run.figures->settledAt);
    }
    return run;
}

// Argument: samples per signal (8 signals). Each iteration is one fresh process opening the log once; the window's
// lateness is the worst of them all, the read's time and the peak memory those of the last.
void BM_OpenLog(benchmark::State& state) {
    const LogFile file(static_cast<std::size_t>(state.range(0)));
    double readSeconds = 0.0;
    double peakPerValue = 0.0;
    long long worstLateness = 0;
    long long worstReadLateness = 0;
    double worstPingWait = 0.0;
    double peakAnonymousPerValue = 0.0;
    // Each open's time, and how late the window was: pinged from outside, the GUI thread's timer, the same while
    // the file was read.
    std::string opens;
    for (auto _ : state) {
        const OpenRun run = runOpenOnce(file);
        if (!run.figures || run.longestPingWait < 0.0) {
            state.SkipWithError("the open-once run failed, drew the log wrong or could not be pinged");
            break;
        }
        const OpenFigures& figures = *run.figures;
        readSeconds = figures.readSeconds;
        peakPerValue = figures.peakPerValue;
        worstLateness = std::max(worstLateness, figures.lateness);
        worstReadLateness = std::max(worstReadLateness, figures.readLateness);
        worstPingWait = std::max(worstPingWait, run.longestPingWait);
        peakAnonymousPerValue = std::max(peakAnonymousPerValue, static_cast<double>(run.peakAnonymous) /
                                                                    static_cast<double>(file.samples() * SIGNALS));
        char open[128];
        std::snprintf(open, sizeof open, "%s%.2f s, ping %.0f ms (%d unanswered), timer %lld (%lld) ms",
                      opens.empty() ? "per open: " : "; ", figures.seconds, run.longestPingWait, run.unansweredPings,
                      figures.lateness, figures.readLateness);
        opens += open;
        state.SetIterationTime(figures.seconds);
    }
    state.counters["values"] = static_cast<double>(file.samples() * SIGNALS);
    state.counters["read s"] = readSeconds;
    state.counters["peak B/value"] = peakPerValue;
    state.counters["peak anonymous B/value"] = peakAnonymousPerValue;
    state.counters["processors"] = usableProcessors();
    state.counters["load"] = loadAverage();
    state.counters["longest ping wait ms"] = worstPingWait;
    state.counters["worst GUI timer lateness ms"] = static_cast<double>(worstLateness);
    state.counters["worst GUI timer lateness while read ms"] = static_cast<double>(worstReadLateness);
    state.SetLabel(opens);
}

} // namespace

// 1,000 samples, 10^7 and 8 x 10^7 values, three opens each; 10^8 values, five opens. 10^9 values (125,000,000
// samples, 9 GB of file and about 11 GB of memory) only when asked for, with OSTREL_BENCH_HUGE=N in the environment:
// N opens.
BENCHMARK(BM_OpenLog)
    ->Arg(1000)
    ->Arg(1250000)
    ->Arg(10000000)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(3);
BENCHMARK(BM_OpenLog)->Arg(12500000)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);

// Opens an existing log in fresh processes, one line of figures per open (see the comment at the top).
int openRepeatedly(const char* path, std::size_t samples, int opens) {
    const LogFile file(path, samples);
    for (int i = 0; i < opens; ++i) {
        const double load = loadAverage();
        const OpenRun run = runOpenOnce(file);
        if (!run.figures) {
            std::fprintf(stderr, "open %d failed\n", i + 1);
            return 1;
        }
        const OpenFigures& f = *run.figures;
        const double values = static_cast<double>(samples * SIGNALS);
        std::printf("open %d on %d processors at load %.2f: %.2f s to drawn waves (read %.2f s, %s), peak %.2f B/value "
                    "resident, "
                    "%.2f B/value anonymous (watched: %.2f resident); longest ping wait %.0f ms (%d pings "
                    "unanswered); GUI timer late by %lld ms (%lld ms while read); clicked at %lld ns, settled at "
                    "%lld ns\n",
                    i + 1, usableProcessors(), load, f.seconds, f.readSeconds,
                    f.mapped < 0    ? "path not said"
                    : f.mapped == 1 ? "mapped"
                                    : "copied",
                    f.peakPerValue, static_cast<double>(run.peakAnonymous) / values,
                    static_cast<double>(run.peakResident) / values, run.longestPingWait, run.unansweredPings,
                    f.lateness, f.readLateness, f.clickedAt, f.settledAt);
        std::fflush(stdout);
    }
    return 0;
}

int main(int argc, char** argv) {
    if ((argc == 4 || argc == 5) && std::strcmp(argv[1], "--open") == 0) {
        return openRepeatedly(argv[2], std::strtoull(argv[3], nullptr, 10), argc == 5 ? std::atoi(argv[4]) : 1);
    }
    if (argc == 4 && std::strcmp(argv[1], "--write") == 0) {
        writeLog(argv[2], std::strtoull(argv[3], nullptr, 10));
        return 0;
    }
    if (argc == 4 && std::strcmp(argv[1], "--open-once") == 0) {
        return openOnce(argc, argv, argv[2], std::strtoull(argv[3], nullptr, 10));
    }
    const char* platform = std::getenv("QT_QPA_PLATFORM");
    const bool offscreen = platform != nullptr && std::string(platform) == "offscreen";
    if (offscreen || (platform == nullptr && std::getenv("DISPLAY") == nullptr)) {
        std::fprintf(stderr,
                     "bench_log_open needs a display, where its window is pinged: run it under xvfb-run -a with "
                     "QT_QPA_PLATFORM=xcb\n");
        return 2;
    }
    if (const char* huge = std::getenv("OSTREL_BENCH_HUGE")) {
        benchmark::RegisterBenchmark("BM_OpenLog", BM_OpenLog)
            ->Arg(125000000)
            ->Unit(benchmark::kMillisecond)
            ->UseManualTime()
            ->Iterations(std::max(1L, std::strtol(huge, nullptr, 10)));
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
