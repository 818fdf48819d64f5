#include <benchmark/benchmark.h>

#include <complex>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "core/FileSystemInterface.h"
#include "core/Logger.h"
#include "model/catalogue/CircuitItemsSpec.h"
#include "model/catalogue/MonitorItemsSpec.h"
#include "model/factories/CircuitItemFactory.h"
#include "model/factories/MonitorItemFactory.h"
#include "model/files/StudioCircuitSerializer.h"
#include "model/resources/Circuit.h"
#include "project/ProjectService.h"
#include "project/ResourceRepository.h"
#include "project/ResourceService.h"
#include "project/Workspace.h"

// A project's spec parses every circuit of the project: what the first build check, the first sheet
// placement and loading a project onto a unit cost after each save. Also the cost of opening a project folder.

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
    FileSystemInterface fileSystem;
    ResourceRepository repository{fileSystem};
    ResourceService resourceService{repository};
    CircuitItemsSpec circuitCatalogue;
    MonitorItemsSpec monitorCatalogue;
    CircuitItemFactory circuitFactory{&circuitCatalogue, &fileSystem};
    MonitorItemFactory monitorFactory{&monitorCatalogue};
    Workspace workspace;
    ProjectService service{fileSystem, workspace, resourceService, circuitFactory, monitorFactory};
};

} // namespace

static void BM_BuildProjectSpec(benchmark::State& state) {
    Fixture fixture;
    fixture.service.loadProject(fixture.folder.string());
    for (auto _ : state) {
        fixture.service.invalidateProjectSpecCache("demo");
        const ProjectSpec spec = fixture.service.getProjectSpec({"projects", "demo"});
        benchmark::DoNotOptimize(spec.sheets.size());
    }
    state.SetItemsProcessed(state.iterations() * kCircuits * kItemsPerCircuit);
}
BENCHMARK(BM_BuildProjectSpec)->Unit(benchmark::kMillisecond);

static void BM_CachedProjectSpec(benchmark::State& state) {
    Fixture fixture;
    fixture.service.loadProject(fixture.folder.string());
    for (auto _ : state) {
        const ProjectSpec spec = fixture.service.getProjectSpec({"projects", "demo"});
        benchmark::DoNotOptimize(spec.sheets.size());
    }
    state.SetItemsProcessed(state.iterations() * kCircuits * kItemsPerCircuit);
}
BENCHMARK(BM_CachedProjectSpec)->Unit(benchmark::kMillisecond);

static void BM_LoadProjectFolder(benchmark::State& state) {
    Fixture fixture;
    for (auto _ : state) {
        benchmark::DoNotOptimize(fixture.service.loadProject(fixture.folder.string()));
    }
    state.SetItemsProcessed(state.iterations() * kCircuits);
}
BENCHMARK(BM_LoadProjectFolder)->Unit(benchmark::kMicrosecond);
