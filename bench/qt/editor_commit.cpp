#include <benchmark/benchmark.h>

#include <QApplication>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/Logger.h"
#include "editor/DesignEditor.h"
#include "editor/qt/CircuitGraphics.h"
#include "editor/qt/DesignBoardCanvas.h"
#include "editor/qt/painters/CanvasWidgetPainter.h"
#include "model/catalogue/CircuitItemsSpec.h"
#include "model/factories/CircuitItemFactory.h"
#include "model/files/designs/StudioCircuitSerializer.h"
#include "model/resources/ApplicationConfig.h"
#include "support/NullAccessoryBuilder.h"
#include "ui/UIGraphicsAccesoryBuilder.h"
#include "ui/tabs/ResourceTabControllerBase.h"
#include "widgets/qt/assets/QtAssetManager.h"
#include "widgets/theme/AssetsLoader.h"

// The edit cycle of a circuit tab with a generated circuit of N parts chained by wires: a commit (one part moved,
// written back, normalised, every widget rebuilt, the markers refreshed, the file written, an undo step recorded),
// and the work of one mouse move over the board (the relay to the current mode, which reads the grid cursor and
// hovers a widget). A commit should stay under 50 ms and a move under 2 ms at 1,000 parts. Runs on the offscreen
// platform unless QT_QPA_PLATFORM says otherwise.

namespace {

// Writes each save into a file, as the project service does.
class FileResources : public ResourceTabControllerBase {
public:
    void setTab(ResourceTab*) override {}
    void saveResource(std::vector<std::string>, std::shared_ptr<Resource> resource, SaveAnswer answered) override {
        const std::vector<char> bytes = StudioCircuitSerializer().serialize(*resource);
        std::ofstream out(file, std::ios::binary | std::ios::trunc);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        written = bytes.size();
        answered(static_cast<bool>(out));
    }
    std::shared_ptr<const ProjectSpec> getProjectSpec(std::vector<std::string>) override {
        return std::make_shared<const ProjectSpec>();
    }
    void browseToResource(std::vector<std::string>) override {}

    std::string file = (std::filesystem::temp_directory_path() / "ostrel_bench_commit.yml").string();
    std::size_t written = 0;
};

// The move mode's share of a mouse move: the grid cursor, and the hover look of the widget under it.
class HoverMode : public DesignEditorController {
public:
    void start(EditorState) override {}
    void stop() override {}
    void receiveEvent(BoardEvent) override {
        const Position<double> at = graphics->getGridCursorPosition();
        sum += at.x + at.y;
        ++moves;
    }
    void receiveEvent(std::string name, WidgetEvent) override {
        if (WidgetBase* widget = graphics->getWidgetByName(name)) {
            widget->hoover();
            ++hovers;
        }
    }
    DesignGraphics* graphics = nullptr;
    long moves = 0;
    long hovers = 0;
    double sum = 0;
};

// A circuit tab's editor stack over a chain of `parts` resistors and capacitors, each joined to the next by a wire.
struct Tab {
    explicit Tab(int parts) : parts(parts) {
        AssetsLoader("light").loadAssets(&assets);
        canvas.resize(1280, 800);
        mode.graphics = &graphics;
        auto circuit = std::make_shared<Circuit>();
        circuit->path = ResourcePath({"projects", "bench", "circuit", "main"}, "/tmp", "yml");
        constexpr int columns = 25;
        for (int k = 0; k < parts; ++k) {
            auto part = factory.createItem(k % 2 == 0 ? CircuitItemsSpec::Resistor : CircuitItemsSpec::Capacitor);
            part->x = (k % columns) * 40.0;
            part->y = (k / columns) * 30.0;
            part->attributes["Name"] = part->spec.shortName + std::to_string(k + 1);
            if (k % columns != columns - 1 && k + 1 < parts) {
                // From this part's right pin (+10) to the next part's left pin (-10).
                auto wire = factory.createItem(CircuitItemsSpec::Wire);
                wire->x = part->x + 20.0;
                wire->y = part->y;
                wire->attributes["Name"] = "Wire" + std::to_string(k + 1);
                wire->attributes["length"] = "20";
                factory.updateItemSpec(*wire, ProjectSpec{}); // its pins, as a file read gives them
                circuit->items.emplace(wire->attributes["Name"], *wire);
            }
            circuit->items.emplace(part->attributes["Name"], *part);
        }
        editor = std::make_unique<CircuitEditor>(circuit, modes, graphics, factory, resources, assets);
        editor->setState({0, 0});
        editor->updateDesign(circuit, false);
        items = circuit->items.size(); // as normalised
        const std::size_t wires = static_cast<std::size_t>(parts - (parts + columns - 1) / columns);
        if (items != static_cast<std::size_t>(parts) + wires || graphics.getWidgets().size() != items) {
            throw std::runtime_error("the circuit did not load whole");
        }
    }

    int parts;
    std::size_t items = 0;
    CircuitItemsSpec catalogue;
    CircuitItemFactory factory{&catalogue};
    QtAssetManager assets;
    DesignBoardCanvas canvas{assets, static_cast<double>(assets.getmPx())};
    double gridStep = 1.0;
    ostrel_test::NullAccessoryBuilder dialogs;
    FileResources resources;
    CircuitGraphics graphics{canvas, &gridStep, assets, dialogs, factory};
    HoverMode mode;
    std::map<int, DesignEditorController*> modes{{0, &mode}};
    std::unique_ptr<CircuitEditor> editor;
};

void BM_CommitOneMove(benchmark::State& state) {
    Tab tab(static_cast<int>(state.range(0)));
    double offset = 0;
    for (auto _ : state) {
        // The event loop turns between two gestures: the scene indexes what the last commit drew.
        state.PauseTiming();
        QApplication::processEvents();
        state.ResumeTiming();
        // The move mode drags R1 down one grid step and releases it.
        offset += 1.0;
        tab.graphics.getWidgetByName("R1")->item.y = offset;
        tab.editor->graphicsUpdated();
        tab.graphics.refreshDesign();
        const WidgetBase* moved = tab.graphics.getWidgetByName("R1");
        const auto* drawing =
            moved != nullptr ? dynamic_cast<const CanvasWidgetPainter*>(moved->painter.get()) : nullptr;
        if (moved == nullptr || moved->item.y != offset || drawing == nullptr ||
            drawing->getBoundary()->y() != offset * drawing->getmPx() ||
            tab.graphics.getWidgets().size() != tab.items || tab.resources.written == 0) {
            state.SkipWithError("the commit lost the move, did not draw it, or lost the circuit");
            break;
        }
    }
    state.counters["parts"] = static_cast<double>(state.range(0));
    state.counters["markers"] = static_cast<double>(tab.graphics.getNodes().size());
}

void BM_MouseMove(benchmark::State& state) {
    Tab tab(static_cast<int>(state.range(0)));
    const std::string name = "C" + std::to_string(tab.parts / 2);
    long expected = 0;
    for (auto _ : state) {
        // The board reports the move and the widget under the pointer its hover; both reach the mode a turn later.
        tab.canvas.onEvent(BoardEvent{BoardEventType::Move, {100, 100}, 0});
        tab.graphics.getWidgetByName(name)->painter->onEvent(nullptr, WidgetEvent::HoverEnter);
        ++expected;
        while (tab.mode.hovers < expected) {
            QApplication::processEvents();
        }
    }
    if (tab.mode.moves != expected) {
        state.SkipWithError("a move did not reach the mode");
    }
}

} // namespace

// aim BM_CommitOneMove: under 50 ms at 1,000 parts
// aim BM_MouseMove: under 2 ms at 1,000 parts
BENCHMARK(BM_CommitOneMove)->Arg(200)->Arg(1000)->Arg(3000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MouseMove)->Arg(200)->Arg(1000)->Arg(3000)->Unit(benchmark::kMicrosecond);

int main(int argc, char** argv) {
    if (std::getenv("QT_QPA_PLATFORM") == nullptr) {
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    }
    QApplication application(argc, argv);
    ostrel::log.setThreshold(std::getenv("OSTREL_BENCH_TIMINGS")
                                 ? ostrel::INFO
                                 : ostrel::WARNING); // the editor's timing lines would fill the output
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
