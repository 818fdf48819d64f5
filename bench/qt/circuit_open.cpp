// What the user waits for when opening a large circuit in the studio: from the click on the circuit's row in the
// explorer to the board of its tab drawn with the circuit's parts, and on to the frame fitted to the whole circuit
// (the tab fits its view shortly after it opens).
//
// Each measurement is a fresh studio process, since the first open is the one the user waits for: the program runs
// itself,
//
//   bench_circuit_open --open-once FOLDER CIRCUIT PARTS
//
// which starts the studio with the settings under FOLDER (the project "bench" listed there), opens the project and
// its circuit folder by clicks in the explorer, waits for the project to be read, then clicks the circuit's row and
// prints "figures: FIRST_FRAME_SECONDS FITTED_FRAME_SECONDS GUI_CPU_SECONDS ITEMS PARTS_IN_VIEW DRAWN_PIXELS" once
// both frames were painted (the GUI thread's CPU time from the click to the fitted frame tells the studio's own work
// apart from what a busy machine adds), or "figures: error: ...". Each frame is checked:
// the tab holds every item of the circuit, the scene items in view cover all PARTS parts in the fitted frame, and the
// board shows drawn pixels. The studio runs on the display it is given (xcb under xvfb-run in scripts/bench).
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QColor>
#include <QGraphicsScene>
#include <QImage>
#include <QLabel>
#include <QMainWindow>
#include <QTest>
#include <QTimer>

#include <time.h>

#include <chrono>
#include <cmath>
#include <complex>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/NavigationService.h"
#include "core/Logger.h"
#include "editor/qt/CircuitGraphics.h"
#include "editor/qt/CustomGraphicsView.h"
#include "editor/qt/DesignBoardCanvas.h"
#include "model/catalogue/CircuitItemsSpec.h"
#include "model/factories/CircuitItemFactory.h"
#include "model/files/designs/StudioCircuitSerializer.h"
#include "model/resources/Circuit.h"
#include "studio/qt/Builder.h"
#include "studio/qt/QtUIBuilder.h"
#include "studio/qt/StudioMain.h"
#include "tabs/qt/circuit/QtCircuitTab.h"
#include "widgets/qt/tree/ItemTreeNodeGraphics.h"
#include "widgets/qt/tree/QtTreeWidget.h"
#include "widgets/qt/tree/TreeNode.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr const char* kProject = "bench";
constexpr int kColumns = 50;

std::string circuitName(int parts) {
    return "parts" + std::to_string(parts);
}

// A circuit of `parts` parts of the usual kinds in rows, each joined to its right neighbour by a wire, with a ground
// and a net label now and then: about twice as many items as parts.
Circuit makeCircuit(int parts, CircuitItemFactory& factory) {
    static const char* const kinds[] = {"Resistor", "Capacitor", "Inductor", "Diode", "Resistor", "Switch"};
    Circuit circuit;
    const ProjectSpec noProject;
    for (int k = 0; k < parts; ++k) {
        DesignItem part = *factory.createItem(std::string(kinds[k % 6]));
        part.x = (k % kColumns) * 40.0;
        part.y = (k / kColumns) * 30.0;
        part.attributes["Name"] = part.spec.shortName + std::to_string(k + 1);
        if (k % kColumns != kColumns - 1 && k + 1 < parts) {
            // From this part's right pin (+10) to the next part's left pin (-10).
            DesignItem wire = *factory.createItem(std::string("Wire"));
            wire.x = part.x + 20.0;
            wire.y = part.y;
            wire.attributes["Name"] = "Wire" + std::to_string(k + 1);
            wire.attributes["length"] = "20";
            factory.updateItemSpec(wire, noProject);
            circuit.items.emplace(wire.attributes["Name"], std::move(wire));
        }
        if (k % 25 == 0) {
            DesignItem ground = *factory.createItem(std::string("Ground"));
            ground.x = part.x - 10.0;
            ground.y = part.y + 10.0;
            ground.attributes["Name"] = "GND" + std::to_string(k + 1);
            circuit.items.emplace(ground.attributes["Name"], std::move(ground));
        }
        factory.updateItemSpec(part, noProject);
        circuit.items.emplace(part.attributes["Name"], std::move(part));
    }
    return circuit;
}

void writeText(const fs::path& file, const std::string& text) {
    fs::create_directories(file.parent_path());
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out << text;
}

// Writes the settings and the project "bench" with its circuits under a folder.
void writeProject(const fs::path& folder) {
    const fs::path project = folder / "projects" / kProject;
    fs::create_directories(project / "circuit");
    CircuitItemsSpec catalogue;
    CircuitItemFactory factory(&catalogue);
    for (int parts : {1000, 5000}) {
        const std::vector<char> text = StudioCircuitSerializer().serialize(makeCircuit(parts, factory));
        writeText(project / "circuit" / (circuitName(parts) + ".yml"), std::string(text.begin(), text.end()));
    }
    writeText(folder / "config" / "OstrelStudio" / "app_cfg.yml",
              "projects:\n  - " + project.string() + "\ntokenId: \"\"\ndarkMode: false\ndeviceNames:\n  {}\n");
}

// The settings and the project, written once per run into a fresh temporary folder and removed at exit.
class BenchFolder {
public:
    BenchFolder() {
        std::string pattern = (fs::temp_directory_path() / "ostrel-bench-open-XXXXXX").string();
        if (mkdtemp(pattern.data()) == nullptr) {
            std::abort();
        }
        folder = pattern;
        writeProject(folder);
    }
    ~BenchFolder() {
        std::error_code error;
        fs::remove_all(folder, error);
    }
    BenchFolder(const BenchFolder&) = delete;
    BenchFolder& operator=(const BenchFolder&) = delete;

    fs::path folder;
};

// The CPU time of the calling thread: the GUI thread's own work, whatever else the machine runs meanwhile.
double threadCpuSeconds() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

QLabel* rowName(QtTreeWidget& tree, const std::vector<std::string>& path) {
    TreeNode* node = tree.findNodeById(path);
    auto* row = node != nullptr ? dynamic_cast<ItemTreeNodeGraphics*>(node->graphics.get()) : nullptr;
    return row != nullptr ? row->nameLabel.data() : nullptr;
}

void click(QWidget* widget) {
    QTest::mouseClick(widget->window()->windowHandle(), Qt::LeftButton, {},
                      widget->mapTo(widget->window(), widget->rect().center()));
}

bool labelShown(QWidget* under, const QString& text) {
    for (QLabel* label : under->findChildren<QLabel*>()) {
        if (label->isVisible() && label->text() == text) {
            return true;
        }
    }
    return false;
}

// Drawn pixels of the board: those that differ from its background.
long drawnPixels(DesignBoardCanvas& board) {
    const QImage image = board.getView()->viewport()->grab().toImage();
    const QRgb background = board.getScene()->backgroundBrush().color().rgb();
    long drawn = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            drawn += image.pixel(x, y) != background ? 1 : 0;
        }
    }
    return drawn;
}

// Watches the paints of the opened tab's board: the time the first frame with the circuit was done, and the first
// frame that shows the whole circuit.
class FrameWatch : public QObject {
public:
    FrameWatch(Builder& builder, const std::vector<std::string>& path) : builder(builder), path(path) {}

    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint && !fitted) {
            QtCircuitTab* tab = openedTab();
            if (tab != nullptr && tab->getBoard() != nullptr && watched == tab->getBoard()->getView()->viewport()) {
                // The frame is done, and handed to the display, once the event loop turns again.
                QTimer::singleShot(0, this, [this] { framePainted(); });
            }
        }
        return QObject::eventFilter(watched, event);
    }

    QtCircuitTab* openedTab() const {
        return dynamic_cast<QtCircuitTab*>(builder.getNavigationService().getTabCache().get(path).get());
    }

    std::optional<double> first;
    std::optional<double> fitted;
    std::string error;
    Clock::time_point clicked;
    double clickedCpu = 0;
    double fittedCpu = 0;

private:
    void framePainted() {
        const double at = std::chrono::duration<double>(Clock::now() - clicked).count();
        const double cpu = threadCpuSeconds() - clickedCpu;
        if (fitted) {
            return;
        }
        QtCircuitTab* tab = openedTab();
        DesignBoardCanvas* board = tab->getBoard();
        CustomGraphicsView* view = board->getView();
        const QRectF shown = view->mapToScene(view->viewport()->rect()).boundingRect();
        const QRectF all = board->getScene()->itemsBoundingRect();
        if (!first) {
            first = at;
        }
        if (shown.contains(all)) {
            fitted = at;
            fittedCpu = cpu;
        }
    }

    Builder& builder;
    std::vector<std::string> path;
};

// The child's run: prints the two figures, or an error and a non-zero exit.
int openOnce(const fs::path& folder, int parts) {
    setenv("XDG_CONFIG_HOME", (folder / "config").c_str(), 1);
    setenv("OSTREL_SIMULATED_UNITS", "0", 1);
    const std::string circuit = circuitName(parts);
    const std::vector<std::string> projectRow{"root", "projects", kProject};
    const std::vector<std::string> folderRow{"root", "projects", kProject, "circuit"};
    const std::vector<std::string> circuitRow{"root", "projects", kProject, "circuit", circuit};
    std::string result;
    std::string argument = "ostrel-studio";
    char* argv[] = {argument.data(), nullptr};
    runStudio(1, argv, [&](Builder& builder, QtUIBuilder& toolkit) {
        ostrel::log.setThreshold(std::getenv("OSTREL_BENCH_TIMINGS") ? ostrel::INFO : ostrel::WARNING);
        QTimer::singleShot(0, &toolkit.getMainWindow(), [&] {
            QMainWindow& window = toolkit.getMainWindow();
            window.resize(1600, 1000);
            if (!QTest::qWaitForWindowExposed(&window) ||
                !QTest::qWaitFor([&] { return window.windowHandle()->geometry().size() == QSize(1600, 1000); })) {
                result = "error: the window did not show";
                window.close();
                return;
            }
            QtTreeWidget& explorer = toolkit.getExplorerTree();
            auto finish = [&](const std::string& text) {
                result = text;
                window.close();
            };
            // The project's row, then its circuit folder's, clicked until the circuit's row shows, as the user opens
            // them; the project's tab reads its circuits, which the user waits for before the click that is timed.
            QLabel* target = nullptr;
            const bool settled = QTest::qWaitFor(
                [&] {
                    target = rowName(explorer, circuitRow);
                    if (target == nullptr || !target->isVisible()) {
                        for (const auto& row : {folderRow, projectRow}) {
                            QLabel* parent = rowName(explorer, row);
                            if (parent != nullptr && parent->isVisible()) {
                                click(parent);
                                break;
                            }
                        }
                        return false;
                    }
                    // The row is laid out where the click goes.
                    const QWidget* hit = window.childAt(target->mapTo(&window, target->rect().center()));
                    return (hit == target || target->isAncestorOf(hit)) &&
                           !labelShown(&window, QStringLiteral("Reading the circuits..."));
                },
                60000);
            if (!settled) {
                return finish("error: the circuit's row did not show, or the project was not read");
            }
            QTest::qWait(200); // the project tab's own first frames

            FrameWatch watch(builder, {"projects", kProject, "circuit", circuit});
            qApp->installEventFilter(&watch);
            watch.clicked = Clock::now();
            watch.clickedCpu = threadCpuSeconds();
            click(target);
            const bool drawn = QTest::qWaitFor([&] { return watch.fitted.has_value(); }, 30000);
            qApp->removeEventFilter(&watch);
            if (!drawn) {
                QtCircuitTab* opened = watch.openedTab();
                return finish(std::string("error: the board was not drawn fitted to the circuit (") +
                              (opened == nullptr ? "no tab"
                               : watch.first     ? "drawn, not fitted"
                                                 : "not drawn") +
                              ")");
            }
            QtCircuitTab* tab = watch.openedTab();
            DesignBoardCanvas* board = tab->getBoard();
            CustomGraphicsView* view = board->getView();
            const QRectF shown = view->mapToScene(view->viewport()->rect()).boundingRect();
            const std::size_t widgets = tab->getGraphics()->getWidgets().size();
            const auto document = std::dynamic_pointer_cast<Circuit>(tab->getEditor()->getDesign());
            std::size_t partsInView = 0;
            for (const auto& entry : tab->getGraphics()->getWidgets()) {
                const DesignItem& item = entry.second->item;
                const std::string& type = item.spec.typeName;
                if (type != "Wire" && type != "Ground" &&
                    shown.contains(QPointF(item.x * board->getmPx(), item.y * board->getmPx()))) {
                    ++partsInView;
                }
            }
            const long pixels = drawnPixels(*board);
            char line[160];
            std::snprintf(line, sizeof line, "%.6f %.6f %.6f %zu %zu %ld", *watch.first, *watch.fitted, watch.fittedCpu,
                          widgets, partsInView, pixels);
            if (partsInView != static_cast<std::size_t>(parts)) {
                return finish("error: " + std::to_string(partsInView) + " parts in view of " + std::to_string(parts));
            }
            if (document == nullptr || widgets != document->items.size() || widgets < static_cast<std::size_t>(parts)) {
                return finish("error: the tab does not hold the circuit whole");
            }
            // At least a few pixels drawn per part.
            if (pixels < 4L * parts) {
                return finish("error: only " + std::to_string(pixels) + " drawn pixels");
            }
            finish(line);
        });
    });
    std::printf("figures: %s\n", result.c_str());
    return result.rfind("error", 0) == 0 || result.empty() ? 1 : 0;
}

BenchFolder* theFolder = nullptr;
std::string self;

// One fresh studio per iteration; the time is the click to the fitted frame, the first frame a counter.
void BM_ClickToBoard(benchmark::State& state) {
    const int parts = static_cast<int>(state.range(0));
    const std::string command =
        "'" + self + "' --open-once '" + theFolder->folder.string() + "' " + std::to_string(parts) + " 2>/dev/null";
    double firstSum = 0;
    double cpuSum = 0;
    std::size_t items = 0;
    for (auto _ : state) {
        FILE* child = popen(command.c_str(), "r");
        // The studio's log goes to the same output: the figures have a line of their own.
        char buffer[4096] = {};
        bool read = false;
        while (child != nullptr && !read && std::fgets(buffer, sizeof buffer, child) != nullptr) {
            read = std::string(buffer).rfind("figures: ", 0) == 0;
        }
        while (child != nullptr && std::fgets(buffer + 2048, 2048, child) != nullptr) {
        }
        const int status = child != nullptr ? pclose(child) : -1;
        double first = 0;
        double cpu = 0;
        double fitted = 0;
        std::size_t inView = 0;
        long pixels = 0;
        if (!read || status != 0 ||
            std::sscanf(buffer + 9, "%lf %lf %lf %zu %zu %ld", &first, &fitted, &cpu, &items, &inView, &pixels) != 6) {
            state.SkipWithError(read ? buffer : "the studio gave no figures");
            return;
        }
        state.SetIterationTime(fitted);
        firstSum += first;
        cpuSum += cpu;
    }
    state.counters["parts"] = parts;
    state.counters["items"] = static_cast<double>(items);
    state.counters["first_frame_s"] = firstSum / static_cast<double>(state.iterations());
    state.counters["gui_cpu_s"] = cpuSum / static_cast<double>(state.iterations());
}

} // namespace

// aim BM_ClickToBoard: under 1.5 s at 5,000 parts, on a quiet machine
BENCHMARK(BM_ClickToBoard)->Arg(1000)->Arg(5000)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
    if (argc == 4 && std::string(argv[1]) == "--open-once") {
        return openOnce(argv[2], std::atoi(argv[3]));
    }
    if (argc == 3 && std::string(argv[1]) == "--write") {
        writeProject(argv[2]);
        return 0;
    }
    self = fs::canonical("/proc/self/exe").string();
    BenchFolder folder;
    theFolder = &folder;
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
