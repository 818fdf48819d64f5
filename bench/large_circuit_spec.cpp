// The spec of a project whose one circuit holds 10^5 items (about 13 MB): what opening such a project costs before
// its project tab can show the port use, in time and in memory, and what the spec costs again after a save of that
// circuit.
//
// Each measurement is a fresh process, since the memory a read needs is the figure that matters and a warm process
// keeps what it once took. The program runs itself:
//
//   bench_large_circuit_spec --write FOLDER      writes the project "large" into FOLDER and prints its circuit's size
//   bench_large_circuit_spec --spec-once FOLDER  opens FOLDER/large, builds its spec once, checks it and prints
//                                                "SECONDS PEAK_BYTES FILE_BYTES"
//
// so that the spec-once run can also be timed from outside as a whole process (e.g. with /usr/bin/time -v). Every
// run checks the item count, a port mark of each kind, the sheet pins and the item names.
#include <benchmark/benchmark.h>

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <complex>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/Logger.h"
#include "model/catalogue/CircuitItemsSpec.h"
#include "model/catalogue/MonitorItemsSpec.h"
#include "model/factories/CircuitItemFactory.h"
#include "model/factories/MonitorItemFactory.h"
#include "model/files/designs/StudioCircuitSerializer.h"
#include "model/resources/Circuit.h"
#include "model/resources/ResourceDTO.h"
#include "project/ProjectReading.h"
#include "project/ProjectService.h"
#include "project/ResourceRepository.h"
#include "project/ResourceService.h"
#include "project/Workspace.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;

constexpr int kItems = 100000;
constexpr const char* kProject = "large";

// What a large power circuit is mostly made of: wires between parts, with a few ports and sheet pins among them.
const char* kindOf(int i) {
    static const char* const kinds[] = {"Wire",      "Wire",     "Wire",  "Resistor",     "Capacitor",
                                        "Inductor",  "Wire",     "Label", "Ground",       "Wire",
                                        "VoltageDC", "Resistor", "Wire",  "Capacitor",    "Switch",
                                        "Wire",      "Diode",    "Wire",  "DigitalInput", "AnalogOutput"};
    if (i % 1000 == 999) {
        return "HierarchicalPin";
    }
    return kinds[i % 20];
}

struct Services {
    std::shared_ptr<ProjectReading> reading = std::make_shared<ProjectReading>();
    ResourceService& resourceService = reading->resources();
    CircuitItemFactory& circuitFactory = reading->circuitItems();
    MonitorItemFactory& monitorFactory = reading->monitorItems();
    Workspace workspace;
    ProjectService service{workspace, reading};
};

// Writes the project and gives the size of its circuit file.
std::uint64_t writeProject(const fs::path& folder) {
    const fs::path project = folder / kProject;
    fs::create_directories(project / "circuit");
    CircuitItemsSpec catalogue;
    CircuitItemFactory factory(&catalogue);
    Circuit circuit;
    const std::complex<double> turns[] = {{1, 0}, {0, 1}, {-1, 0}, {0, -1}};
    for (int i = 0; i < kItems; ++i) {
        DesignItem item = *factory.createItem(std::string(kindOf(i)));
        const std::string name = item.spec.shortName + std::to_string(i);
        item.attributes["Name"] = name;
        if (item.spec.typeName == "Wire") {
            item.attributes["length"] = std::to_string(10 + i % 7 * 10);
        } else if (item.attributes.count("Port") != 0) {
            item.attributes["Port"] = std::to_string(i / 20 % 8);
        } else if (item.spec.typeName == "Label") {
            item.attributes["Net"] = "net" + std::to_string(i / 40);
        }
        item.x = (i % 400) * 10.0;
        item.y = (i / 400) * 10.0;
        item.orientation = turns[i / 3 % 4];
        circuit.items.emplace(name, std::move(item));
    }
    const std::vector<char> text = StudioCircuitSerializer().serialize(circuit);
    const fs::path file = project / "circuit" / "main.yml";
    std::ofstream out(file, std::ios::binary);
    out.write(text.data(), static_cast<std::streamsize>(text.size()));
    if (!out.flush()) {
        std::fprintf(stderr, "cannot write %s\n", file.c_str());
        std::exit(1);
    }
    return text.size();
}

// Empty when the spec describes the circuit that writeProject wrote; else what is wrong.
std::optional<std::string> verify(const ProjectSpec& spec) {
    const auto circuit = spec.circuits.find("main");
    const auto sheet = spec.sheets.find("main");
    if (circuit == spec.circuits.end() || sheet == spec.sheets.end()) {
        return std::string("no sheet main");
    }
    if (circuit->second->items.size() != static_cast<std::size_t>(kItems) ||
        sheet->second.itemNames.size() != static_cast<std::size_t>(kItems)) {
        return "item count " + std::to_string(circuit->second->items.size());
    }
    const std::size_t pins = sheet->second.leftPins.size() + sheet->second.rightPins.size();
    if (pins != static_cast<std::size_t>(kItems / 1000) || spec.topSheet != "") {
        return "sheet pins " + std::to_string(pins);
    }
    for (int port = 0; port < 8; ++port) {
        if (spec.digitalPortStates.at(static_cast<std::size_t>(port)) != 2 ||
            !spec.analogOutputsUsed.at(static_cast<std::size_t>(port))) {
            return "port " + std::to_string(port) + " not marked";
        }
    }
    if (spec.digitalPortStates.at(8) != 0 || spec.analogOutputsUsed.at(8)) {
        return std::string("port 8 marked");
    }
    const DesignItem& wire = circuit->second->items.at("Wire20");
    if (wire.spec.width != 70.0 || wire.y != 0.0 || wire.x != 200.0) {
        return std::string("Wire20 read wrong");
    }
    return std::nullopt;
}

// This process's peak resident memory in bytes.
std::uint64_t peakResidentBytes() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmHWM:", 0) == 0) {
            return std::strtoull(line.c_str() + 6, nullptr, 10) * 1024;
        }
    }
    return 0;
}

// The spec-once run: one line "SECONDS PEAK_BYTES FILE_BYTES" on success.
int specOnce(const fs::path& folder) {
    ostrel::log.setThreshold(ostrel::WARNING);
    Services services;
    if (!services.service.loadProject((folder / kProject).string())) {
        std::fprintf(stderr, "cannot open %s\n", (folder / kProject).c_str());
        return 1;
    }
    const auto start = std::chrono::steady_clock::now();
    const std::shared_ptr<const ProjectSpec> spec = services.service.getProjectSpec({"projects", kProject});
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (std::optional<std::string> wrong = verify(*spec)) {
        std::fprintf(stderr, "the spec is wrong: %s\n", wrong->c_str());
        return 1;
    }
    const std::uint64_t fileSize = fs::file_size(folder / kProject / "circuit" / "main.yml");
    std::printf("%.6f %llu %llu\n", seconds, static_cast<unsigned long long>(peakResidentBytes()),
                static_cast<unsigned long long>(fileSize));
    return 0;
}

// The project, written once per run into a fresh temporary folder and removed at exit.
class ProjectFolder {
public:
    ProjectFolder() {
        std::string pattern = (fs::temp_directory_path() / "ostrel-bench-XXXXXX").string();
        if (mkdtemp(pattern.data()) == nullptr) {
            std::abort();
        }
        folder_ = pattern;
        size_ = writeProject(folder_);
    }
    ~ProjectFolder() {
        std::error_code error;
        fs::remove_all(folder_, error);
    }
    ProjectFolder(const ProjectFolder&) = delete;
    ProjectFolder& operator=(const ProjectFolder&) = delete;

    const fs::path& folder() const { return folder_; }
    std::uint64_t size() const { return size_; }

private:
    fs::path folder_;
    std::uint64_t size_ = 0;
};

const ProjectFolder& projectFolder() {
    static const ProjectFolder folder;
    return folder;
}

// Runs this program with --spec-once and gives its output line; empty when it failed.
std::string runSpecOnce(const fs::path& folder) {
    int pipeEnds[2];
    if (pipe(pipeEnds) != 0) {
        return {};
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, pipeEnds[0]);
    std::string self = fs::read_symlink("/proc/self/exe").string();
    std::string mode = "--spec-once";
    std::string path = folder.string();
    char* argv[] = {self.data(), mode.data(), path.data(), nullptr};
    pid_t child = 0;
    const int spawned = posix_spawn(&child, self.c_str(), &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    close(pipeEnds[1]);
    std::string output;
    char buffer[256];
    for (ssize_t n; spawned == 0 && (n = read(pipeEnds[0], buffer, sizeof buffer)) > 0;) {
        output.append(buffer, static_cast<std::size_t>(n));
    }
    close(pipeEnds[0]);
    int status = 0;
    if (spawned != 0 || waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        return {};
    }
    return output;
}

// Each iteration is one fresh process building the spec once; the time is the build as that process measured it,
// and "peak/file" is that process's peak resident memory over the circuit file's size.
void BM_LargeCircuitFirstSpec(benchmark::State& state) {
    const ProjectFolder& project = projectFolder();
    double peakOverFile = 0.0;
    for (auto _ : state) {
        const std::string line = runSpecOnce(project.folder());
        double seconds = 0.0;
        unsigned long long peak = 0;
        unsigned long long fileSize = 0;
        if (std::sscanf(line.c_str(), "%lf %llu %llu", &seconds, &peak, &fileSize) != 3) {
            state.SkipWithError("the spec-once run failed or built the spec wrong");
            break;
        }
        state.SetIterationTime(seconds);
        peakOverFile = static_cast<double>(peak) / static_cast<double>(fileSize);
    }
    state.SetItemsProcessed(state.iterations() * kItems);
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * project.size()));
    state.counters["peak/file"] = peakOverFile;
}

// What the first request after a save of the large circuit costs in a running studio (the editor's next look at the
// spec, a build): the saved circuit is read again, every other part is kept.
void BM_LargeCircuitSpecAfterItsSave(benchmark::State& state) {
    const ProjectFolder& project = projectFolder();
    ostrel::log.setThreshold(ostrel::WARNING);
    Services services;
    if (!services.service.loadProject((project.folder() / kProject).string())) {
        state.SkipWithError("the project did not open");
        return;
    }
    const std::vector<std::string> main = {"projects", kProject, "circuit", "main"};
    const std::shared_ptr<const Circuit> saved =
        services.service.getProjectSpec({"projects", kProject})->circuits.at("main");
    for (auto _ : state) {
        state.PauseTiming();
        if (!services.service.saveResource(main, ResourceDTO(std::make_shared<Circuit>(*saved)))) {
            state.SkipWithError("the save failed");
            break;
        }
        state.ResumeTiming();
        const std::shared_ptr<const ProjectSpec> spec = services.service.getProjectSpec({"projects", kProject});
        state.PauseTiming();
        const std::optional<std::string> wrong = verify(*spec);
        const bool readAgain = spec->circuits.at("main") != saved;
        state.ResumeTiming();
        if (wrong || !readAgain) {
            state.SkipWithError(("the spec does not show the saved circuit: " + wrong.value_or("not read")).c_str());
            break;
        }
    }
    state.SetItemsProcessed(state.iterations() * kItems);
}

} // namespace

BENCHMARK(BM_LargeCircuitFirstSpec)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);
BENCHMARK(BM_LargeCircuitSpecAfterItsSave)->Unit(benchmark::kMillisecond)->Iterations(3);

int main(int argc, char** argv) {
    if (argc == 3 && std::strcmp(argv[1], "--write") == 0) {
        std::printf("%llu\n", static_cast<unsigned long long>(writeProject(argv[2])));
        return 0;
    }
    if (argc == 3 && std::strcmp(argv[1], "--spec-once") == 0) {
        return specOnce(argv[2]);
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
