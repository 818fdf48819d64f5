#include <benchmark/benchmark.h>

#include <QApplication>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTimer>

#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "core/Logger.h"
#include "editor/DesignEditor.h"
#include "editor/modes/CircuitVerification.h"
#include "editor/qt/CircuitGraphics.h"
#include "editor/qt/DesignBoardCanvas.h"
#include "editor/qt/painters/BlockPainter.h"
#include "model/catalogue/CircuitItemsSpec.h"
#include "model/factories/CircuitItemFactory.h"
#include "support/DoublingMacros.h"
#include "support/NullAccessoryBuilder.h"
#include "ui/tabs/ResourceTabControllerBase.h"
#include "widgets/qt/assets/QtAssetManager.h"
#include "widgets/theme/AssetsLoader.h"

// What the window's thread spends on a C block over a source near the bound (15 MiB) when the circuit is drawn (the
// tab opened, or built again after an edit): before, the source read and parsed there; now, with no reading kept, a
// job started (the reading arrives later; the window's longest wait for its event loop meanwhile is counted, beside
// its longest wait for as long with nothing read, which the machine's load alone gives, and so is its processor time
// then), and with the reading kept, the pins laid out (the look at the file runs beside the window).
// The times are the window thread's processor time (CLOCK_THREAD_CPUTIME_ID), so work of the reading's thread is not
// counted. Two sources: one line of enumerators, refused for having more than a block's side holds, and a comment with
// a small enumeration behind it, which gives pins. Beside them, sources of a few hundred bytes whose macros double
// again and again (BM_ExpandingSourceWindowCost). Runs on the offscreen platform unless QT_QPA_PLATFORM says
// otherwise.

namespace {

double threadSeconds() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

constexpr std::size_t kSourceBytes = std::size_t{15} << 20;

std::string enumerationLine() {
    std::string source = "typedef enum { ";
    for (int port = 0; source.size() < kSourceBytes; ++port) {
        source += "IN_" + std::to_string(port) + ", ";
    }
    return source + "} AnalogInputs;\n";
}

std::string commentedPorts() {
    return "/*" + std::string(kSourceBytes, 'c') +
           "*/\ntypedef enum { SPEED, LOAD } AnalogInputs;\ntypedef enum { LED } DigitalOutputs;\n";
}

class NoResources : public ResourceTabControllerBase {
public:
    void setTab(ResourceTab*) override {}
    void saveResource(std::vector<std::string>, std::shared_ptr<Resource>, SaveAnswer answered) override {
        answered(true);
    }
    std::shared_ptr<const ProjectSpec> getProjectSpec(std::vector<std::string>) override { return spec; }
    void browseToResource(std::vector<std::string>) override {}
    std::shared_ptr<ProjectSpec> spec = std::make_shared<ProjectSpec>();
};

// A project folder with the block's source, its time well in the past (so a reading of it is kept).
struct Project {
    explicit Project(const std::string& source, const std::string& file = "ports.c") {
        std::filesystem::create_directories(folder);
        std::ofstream(folder / file, std::ios::binary) << source;
        std::filesystem::last_write_time(folder / file,
                                         std::filesystem::file_time_type::clock::now() - std::chrono::hours(1));
    }
    ~Project() { std::filesystem::remove_all(folder); }
    std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("ostrel_bench_block_" + std::to_string(::getpid()));
};

// A circuit tab's editor stack over a circuit of one block, a C block unless said otherwise.
struct Tab {
    explicit Tab(const Project& project, const std::string& kind = "CBlock", const std::string& file = "ports.c") {
        AssetsLoader("light").loadAssets(&assets);
        resources.spec->projectName = "bench";
        resources.spec->projectUrl = project.folder.string();
        auto block = factory.createItem(kind);
        block->attributes["Name"] = "CB1";
        block->attributes["FileName"] = file;
        circuit->path = ResourcePath({"projects", "bench", "circuit", "main"}, "/tmp", "yml");
        circuit->items.emplace("CB1", *block);
        editor = std::make_unique<CircuitEditor>(circuit, modes, graphics, factory, resources, assets);
    }
    // The window's work of drawing the circuit, as the tab does when it opens.
    void draw() { editor->updateDesign(circuit, false); }
    const DesignItem& block() { return graphics.getWidgetByName("CB1")->item; }

    CircuitItemsSpec catalogue;
    CircuitItemFactory factory{&catalogue};
    QtAssetManager assets;
    DesignBoardCanvas canvas{assets, static_cast<double>(assets.getmPx())};
    double gridStep = 1.0;
    ostrel_test::NullAccessoryBuilder dialogs;
    NoResources resources;
    CircuitGraphics graphics{canvas, &gridStep, assets, dialogs, factory};
    std::map<int, DesignEditorController*> modes;
    std::shared_ptr<Circuit> circuit = std::make_shared<Circuit>();
    std::unique_ptr<CircuitEditor> editor;
};

// What a synchronous read gives the block: the result every variant must show.
DesignItem readAtOnce(Tab& tab) {
    DesignItem item = tab.circuit->items.at("CB1");
    tab.factory.updateItemSpec(item, *tab.resources.spec);
    return item;
}

bool sameAs(const DesignItem& shown, const DesignItem& expected) {
    return shown.error == expected.error && shown.spec.pads == expected.spec.pads;
}

// Turns the event loop until `done` or the bound; the longest the loop left a 1 ms timer waiting meanwhile, in
// milliseconds.
template <typename Done> double longestWaitUntil(Done done, qint64 boundMilliseconds) {
    double longest = 0;
    QElapsedTimer since;
    since.start();
    QTimer tick;
    QObject::connect(&tick, &QTimer::timeout, [&] {
        longest = std::max(longest, static_cast<double>(since.nsecsElapsed()) * 1e-6);
        since.restart();
    });
    tick.start(1);
    QElapsedTimer bound;
    bound.start();
    while (!done() && bound.elapsed() < boundMilliseconds) {
        QApplication::processEvents(QEventLoop::WaitForMoreEvents); // the 1 ms timer wakes it
    }
    return longest;
}

// Until the block's reading has arrived.
double awaitReading(Tab& tab) {
    return longestWaitUntil([&tab] { return tab.block().error != BlockPainter::kReadingSource; }, 120000);
}

// The same wait with nothing to read, for as long: what the machine's load alone makes the window wait.
double idleFor(qint64 milliseconds) {
    QElapsedTimer bound;
    bound.start();
    return longestWaitUntil([&bound, milliseconds] { return bound.elapsed() >= milliseconds; }, milliseconds + 1000);
}

enum Variant { kSynchronous, kNoneKept, kKept };

// Runs each job on a thread of its own, joined before the next starts: the reading is there, posted to the window,
// once `finish` returns.
class JoinedThreads : public BlockReadingExecutor {
public:
    ~JoinedThreads() override { finish(); }
    void execute(std::function<void()> job) override {
        finish();
        worker = std::thread(std::move(job));
    }
    void finish() {
        if (worker.joinable()) {
            worker.join();
        }
    }

private:
    std::thread worker;
};

// The window's work when a reading arrives: the blocks of its source fitted and drawn again, the markers refreshed.
void BM_BlockSourceArrival(benchmark::State& state) {
    const Project project(state.range(0) == 0 ? enumerationLine() : commentedPorts());
    auto jobs = std::make_shared<JoinedThreads>();
    for (auto _ : state) {
        state.PauseTiming();
        auto tab = std::make_unique<Tab>(project);
        const DesignItem expected = readAtOnce(*tab);
        tab->graphics.getBlockReadings().setExecutor(jobs);
        tab->draw();
        jobs->finish();
        const bool waited = tab->block().error == BlockPainter::kReadingSource;
        state.ResumeTiming();
        const double start = threadSeconds();
        QCoreApplication::sendPostedEvents();
        state.SetIterationTime(threadSeconds() - start);
        if (!waited || !sameAs(tab->block(), expected)) {
            state.SkipWithError("the block does not show what a synchronous read gives");
            break;
        }
        state.PauseTiming();
        tab.reset();
        state.ResumeTiming();
    }
}

void BM_BlockSourceWindowCost(benchmark::State& state) {
    const Variant variant = static_cast<Variant>(state.range(0));
    const Project project(state.range(1) == 0 ? enumerationLine() : commentedPorts());
    auto tab = std::make_unique<Tab>(project);
    const DesignItem expected = readAtOnce(*tab);
    if (expected.error.empty() == (state.range(1) == 0)) {
        state.SkipWithError("the source did not give what it was made for");
        return;
    }
    if (variant == kKept) {
        tab->draw();
        awaitReading(*tab);
    }
    double longestWait = 0;
    double longestIdleWait = 0;
    double readingCpu = 0;
    double idleCpu = 0;
    for (auto _ : state) {
        if (variant == kNoneKept) {
            tab = std::make_unique<Tab>(project);
        }
        DesignItem synchronous;
        const double start = threadSeconds();
        if (variant == kSynchronous) {
            synchronous = tab->circuit->items.at("CB1");
            tab->factory.updateItemSpec(synchronous, *tab->resources.spec);
        } else {
            tab->draw();
        }
        state.SetIterationTime(threadSeconds() - start);
        bool right = false;
        if (variant == kSynchronous) {
            right = sameAs(synchronous, expected);
        } else if (variant == kKept) {
            // The kept reading is shown at once; the look at the file that confirms it runs beside the window.
            right = sameAs(tab->block(), expected);
        } else {
            right = tab->block().error == BlockPainter::kReadingSource;
            QElapsedTimer reading;
            reading.start();
            const double readingStart = threadSeconds();
            longestWait = std::max(longestWait, awaitReading(*tab));
            const double idleStart = threadSeconds();
            longestIdleWait = std::max(longestIdleWait, idleFor(reading.elapsed()));
            readingCpu += idleStart - readingStart;
            idleCpu += threadSeconds() - idleStart;
            right = right && sameAs(tab->block(), expected);
        }
        if (!right) {
            state.SkipWithError("the block does not show what a synchronous read gives");
            break;
        }
    }
    state.counters["pins"] = static_cast<double>(expected.spec.pads.size());
    if (variant == kNoneKept) {
        state.counters["longest_wait_ms"] = longestWait;
        state.counters["idle_longest_wait_ms"] = longestIdleWait;
        // The window thread's processor time while the reading was made and handed over, and for as long idle
        // (both mostly the 1 ms timer's own turns), per iteration.
        const double iterations = static_cast<double>(state.iterations());
        state.counters["window_cpu_ms_reading"] = readingCpu * 1e3 / iterations;
        state.counters["window_cpu_ms_idle"] = idleCpu * 1e3 / iterations;
    }
}

// The window's work when the user presses Verify with the block drawn and its source read: as it was, every source
// read again (`kSynchronous`), and now, the board's readings once a look beside the window has found the files
// unchanged (`kKept`). Both must give the same findings.
void BM_VerifyWindowCost(benchmark::State& state) {
    const Variant variant = static_cast<Variant>(state.range(0));
    const Project project(state.range(1) == 0 ? enumerationLine() : commentedPorts());
    Tab tab(project);
    tab.draw();
    awaitReading(tab);
    const auto texts = [](const std::vector<ostrel_algo::CircuitMessage>& messages) {
        std::vector<std::string> all;
        for (const ostrel_algo::CircuitMessage& message : messages) {
            all.push_back(message.text);
        }
        return all;
    };
    const std::vector<std::string> expected = texts(verifyDrawnCircuit(tab.graphics, *tab.resources.spec));
    for (auto _ : state) {
        bool missing = false;
        const double start = threadSeconds();
        const std::vector<ostrel_algo::CircuitMessage> found =
            variant == kSynchronous ? verifyDrawnCircuit(tab.graphics, *tab.resources.spec)
                                    : verifyDrawnCircuit(tab.graphics, *tab.resources.spec,
                                                         tab.graphics.specUpdateFromReadings(0, missing));
        state.SetIterationTime(threadSeconds() - start);
        if (missing || texts(found) != expected) {
            state.SkipWithError("Verify does not give what a synchronous read gives");
            break;
        }
    }
    state.counters["findings"] = static_cast<double>(expected.size());
}

// The window's longest wait when a circuit is drawn whose block names a source of a few hundred bytes whose macros
// double 19 (C) or 20 (Verilog) times: the drawing itself (which leaves the reading to a job beside the window), and
// its waits for its event loop until the reading is there. Each iteration a fresh tab, with no reading kept.
void BM_ExpandingSourceWindowCost(benchmark::State& state) {
    const bool verilog = state.range(0) == 1;
    const std::string file = verilog ? "pi.v" : "ports.c";
    const Project project(verilog ? doubling_macros::verilogSource(20) : doubling_macros::cSource(19, "", true), file);
    const std::string kind = verilog ? "Block" : "CBlock";
    DesignItem expected;
    {
        Tab tab(project, kind, file);
        expected = readAtOnce(tab);
    }
    if (expected.spec.pads.empty()) {
        state.SkipWithError("the source did not give pins");
        return;
    }
    double longestWait = 0;
    double drawCpu = 0;
    for (auto _ : state) {
        auto tab = std::make_unique<Tab>(project, kind, file);
        QElapsedTimer drawing;
        drawing.start();
        const double start = threadSeconds();
        tab->draw();
        const double drawn = threadSeconds();
        const double drawWall = static_cast<double>(drawing.nsecsElapsed()) * 1e-6;
        state.SetIterationTime(drawn - start);
        drawCpu += drawn - start;
        longestWait = std::max({longestWait, drawWall, awaitReading(*tab)});
        if (!sameAs(tab->block(), expected)) {
            state.SkipWithError("the block does not show what a synchronous read gives");
            break;
        }
    }
    state.counters["pins"] = static_cast<double>(expected.spec.pads.size());
    state.counters["longest_wait_ms"] = longestWait;
    state.counters["draw_cpu_ms"] = drawCpu * 1e3 / static_cast<double>(state.iterations());
}

} // namespace

BENCHMARK(BM_ExpandingSourceWindowCost)
    ->Arg(0)
    ->Arg(1)
    ->ArgName("verilog")
    ->UseManualTime()
    ->Iterations(5)
    ->Unit(benchmark::kMillisecond);

BENCHMARK(BM_VerifyWindowCost)
    ->ArgsProduct({{kSynchronous, kKept}, {0, 1}})
    ->ArgNames({"variant", "source"})
    ->UseManualTime()
    ->Iterations(5)
    ->Unit(benchmark::kMillisecond);

// A reading takes most of a second: the variants that make one in each iteration run a few.
BENCHMARK(BM_BlockSourceWindowCost)
    ->ArgsProduct({{kSynchronous, kNoneKept}, {0, 1}})
    ->ArgNames({"variant", "source"})
    ->UseManualTime()
    ->Iterations(5)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BlockSourceArrival)
    ->Arg(0)
    ->Arg(1)
    ->ArgName("source")
    ->UseManualTime()
    ->Iterations(5)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BlockSourceWindowCost)
    ->ArgsProduct({{kKept}, {0, 1}})
    ->ArgNames({"variant", "source"})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
    if (std::getenv("QT_QPA_PLATFORM") == nullptr) {
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    }
    QApplication application(argc, argv);
    ostrel::log.setThreshold(ostrel::WARNING); // the editor's timing lines would fill the output
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
