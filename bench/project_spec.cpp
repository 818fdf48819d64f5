#include <benchmark/benchmark.h>

#include <complex>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <unistd.h>

#include "core/Logger.h"
#include "model/catalogue/CircuitItemsSpec.h"
#include "model/catalogue/MonitorItemsSpec.h"
#include "model/factories/CircuitItemFactory.h"
#include "model/factories/MonitorItemFactory.h"
#include "model/files/designs/StudioCircuitSerializer.h"
#include "model/resources/Circuit.h"
#include "project/ProjectReading.h"
#include "project/ProjectService.h"
#include "project/ResourceRepository.h"
#include "project/ResourceService.h"
#include "project/Workspace.h"

// A project's spec: what the first build check, the first sheet placement and loading a project onto a unit cost,
// first for a project just opened (every circuit read), then after one circuit was saved (that circuit read again),
// after a drop with nothing changed, and from the cache (with the look at its files that a cached spec costs). Also the
// cost of opening a project folder.

namespace {

constexpr int kCircuits = 20;
constexpr int kItemsPerCircuit = 250;

namespace fs = std::filesystem;

struct Fixture {
    Fixture() {
        ostrel::log.setThreshold(ostrel::WARNING); // the per-file lines would measure the terminal
        folder = fs::temp_directory_path() / ("ostrel_bench_project_" + std::to_string(::getpid())) / "demo";
        fs::create_directories(folder / "circuit");
        const char* const kinds[] = {"Resistor", "DigitalInput", "AnalogOutput", "HierarchicalPin", "Capacitor"};
        const std::complex<double> turns[] = {{1, 0}, {-1, 0}};
        StudioCircuitSerializer writer;
        for (int c = 0; c < kCircuits; ++c) {
            Circuit circuit;
            for (int i = 0; i < kItemsPerCircuit; ++i) {
                DesignItem item = *circuitFactory.createItem(std::string(kinds[i % 5]));
                const std::string name = item.spec.shortName + std::to_string(i);
                item.attributes["Name"] = name;
                item.attributes["Port"] = std::to_string(i % 40);
                item.x = (i % 50) * 20.0;
                item.y = (i / 50) * 20.0;
                item.orientation = turns[i % 2];
                circuit.items.emplace(name, std::move(item));
            }
            const std::vector<char> text = writer.serialize(circuit);
            std::ofstream(folder / "circuit" / ("sheet" + std::to_string(c) + ".yml"), std::ios::binary)
                .write(text.data(), static_cast<std::streamsize>(text.size()));
        }
    }
    ~Fixture() { fs::remove_all(folder.parent_path()); }

    fs::path folder;
    std::shared_ptr<ProjectReading> reading = std::make_shared<ProjectReading>();
    ResourceService& resourceService = reading->resources();
    CircuitItemFactory& circuitFactory = reading->circuitItems();
    MonitorItemFactory& monitorFactory = reading->monitorItems();
    Workspace workspace;
    ProjectService service{workspace, reading};
};

// Fails the benchmark unless the spec holds every sheet, sheet0 with its items, and the inputs' port marks.
bool checkSpec(benchmark::State& state, const ProjectSpec& spec, std::size_t sheet0Items) {
    const auto sheet = spec.circuits.find("sheet0");
    if (spec.sheets.size() != static_cast<std::size_t>(kCircuits) || sheet == spec.circuits.end() ||
        sheet->second->items.size() != sheet0Items || spec.digitalPortStates.size() != 40u ||
        spec.digitalPortStates[1] != 2) {
        state.SkipWithError("the spec does not describe the project's files");
        return false;
    }
    return true;
}

} // namespace

// The first spec of a project: every circuit is read.
static void BM_FirstProjectSpec(benchmark::State& state) {
    Fixture fixture;
    for (auto _ : state) {
        state.PauseTiming();
        Workspace workspace;
        // A reading of its own: no part of a circuit kept from the last round.
        auto service = std::make_unique<ProjectService>(workspace, std::make_shared<ProjectReading>());
        service->loadProject(fixture.folder.string());
        state.ResumeTiming();
        const auto spec = service->getProjectSpec({"projects", "demo"});
        state.PauseTiming();
        const bool right = checkSpec(state, *spec, kItemsPerCircuit);
        service.reset();
        state.ResumeTiming();
        if (!right) {
            break;
        }
    }
    state.SetItemsProcessed(state.iterations() * kCircuits * kItemsPerCircuit);
}
BENCHMARK(BM_FirstProjectSpec)->Unit(benchmark::kMillisecond);

// A spec dropped with no file changed (a build finished, a resource of another kind saved): nothing is read again.
static void BM_BuildProjectSpec(benchmark::State& state) {
    Fixture fixture;
    fixture.service.loadProject(fixture.folder.string());
    for (auto _ : state) {
        fixture.service.invalidateProjectSpecCache("demo");
        const auto spec = fixture.service.getProjectSpec({"projects", "demo"});
        benchmark::DoNotOptimize(spec->sheets.size());
    }
    if (!checkSpec(state, *fixture.service.getProjectSpec({"projects", "demo"}), kItemsPerCircuit)) {
        return;
    }
    state.SetItemsProcessed(state.iterations() * kCircuits * kItemsPerCircuit);
}
BENCHMARK(BM_BuildProjectSpec)->Unit(benchmark::kMillisecond);

// What the first request after an editor's save costs: the saved circuit moves one digital input to another port
// each time, and the spec must show it.
static void BM_ProjectSpecAfterOneCircuitSave(benchmark::State& state) {
    Fixture fixture;
    fixture.service.loadProject(fixture.folder.string());
    const std::vector<std::string> sheet0 = {"projects", "demo", "circuit", "sheet0"};
    auto circuit =
        std::make_shared<Circuit>(dynamic_cast<const Circuit&>(*fixture.service.loadResource(sheet0)->resource));
    DesignItem moved = *fixture.circuitFactory.createItem("DigitalInput");
    moved.attributes["Name"] = "moved";
    fixture.service.getProjectSpec({"projects", "demo"});
    int port = 0;
    for (auto _ : state) {
        state.PauseTiming();
        // Every port is taken by later sheets already, so the save shows in the saved circuit's item, not the ports.
        port = (port + 1) % 40;
        moved.attributes["Port"] = std::to_string(port);
        circuit->items.insert_or_assign("moved", moved);
        if (!fixture.service.saveResource(sheet0, ResourceDTO(circuit))) {
            state.SkipWithError("the save failed");
            break;
        }
        state.ResumeTiming();
        const auto spec = fixture.service.getProjectSpec({"projects", "demo"});
        benchmark::DoNotOptimize(spec->sheets.size());
        state.PauseTiming();
        const bool right = spec->circuits.at("sheet0")->items.at("moved").attributes.at("Port") == std::to_string(port);
        if (!right || !checkSpec(state, *spec, kItemsPerCircuit + 1)) {
            state.SkipWithError("the spec does not show the saved circuit");
            break;
        }
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kItemsPerCircuit);
}
BENCHMARK(BM_ProjectSpecAfterOneCircuitSave)->Unit(benchmark::kMillisecond);

// A request that the cache answers: the spec is shared, not copied.
static void BM_CachedProjectSpec(benchmark::State& state) {
    Fixture fixture;
    fixture.service.loadProject(fixture.folder.string());
    const std::shared_ptr<const ProjectSpec> first = fixture.service.getProjectSpec({"projects", "demo"});
    if (!checkSpec(state, *first, kItemsPerCircuit)) {
        return;
    }
    for (auto _ : state) {
        const auto spec = fixture.service.getProjectSpec({"projects", "demo"});
        benchmark::DoNotOptimize(spec->sheets.size());
        if (spec != first) {
            state.SkipWithError("the cache handed out another spec");
            break;
        }
    }
    state.SetItemsProcessed(state.iterations() * kCircuits * kItemsPerCircuit);
}
BENCHMARK(BM_CachedProjectSpec)->Unit(benchmark::kNanosecond);

// What the window's thread pays to hand out a cached spec: a look at the status of every file it was read from, so
// that one another program changed is not used. `state.range(0)` small circuit files.
static void BM_CachedProjectSpecLooksAtItsFiles(benchmark::State& state) {
    const int circuits = static_cast<int>(state.range(0));
    const fs::path root = fs::temp_directory_path() / ("ostrel_bench_looks_" + std::to_string(::getpid()));
    const fs::path folder = root / "demo";
    fs::create_directories(folder / "circuit");
    for (int c = 0; c < circuits; ++c) {
        std::ofstream(folder / "circuit" / ("c" + std::to_string(c) + ".yml"), std::ios::binary)
            << "is_main: " << (c == 0 ? "true" : "false") << "\nwidgets:\n  []\n";
    }
    {
        Fixture fixture;
        fixture.service.loadProject(folder.string());
        const std::shared_ptr<const ProjectSpec> first = fixture.service.getProjectSpec({"projects", "demo"});
        if (first->circuits.size() != static_cast<std::size_t>(circuits) ||
            first->circuitFiles.looks().size() != static_cast<std::size_t>(circuits)) {
            state.SkipWithError("the spec does not name every circuit file");
        } else {
            for (auto _ : state) {
                const auto spec = fixture.service.findProjectSpec({"projects", "demo"});
                if (spec != first) {
                    state.SkipWithError("the cache handed out another spec, or none");
                    break;
                }
            }
        }
    }
    fs::remove_all(root);
    state.SetItemsProcessed(state.iterations() * circuits);
}
BENCHMARK(BM_CachedProjectSpecLooksAtItsFiles)->Arg(20)->Arg(2000)->Unit(benchmark::kMicrosecond);

static void BM_LoadProjectFolder(benchmark::State& state) {
    Fixture fixture;
    for (auto _ : state) {
        benchmark::DoNotOptimize(fixture.service.loadProject(fixture.folder.string()));
    }
    state.SetItemsProcessed(state.iterations() * kCircuits);
}
BENCHMARK(BM_LoadProjectFolder)->Unit(benchmark::kMicrosecond);
