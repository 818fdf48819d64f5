/*
 * Times writing a circuit to text and reading it back from a file. A fixture first builds the
 * circuit in memory through the item factory, outside the timed loops. The save case serializes
 * that circuit again on each pass. The two load cases serialize once, put the text in a temporary
 * file, then open and parse that file on each pass and remove it after the loop.
 */
#include <benchmark/benchmark.h>

#include <complex>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "model/catalogue/CircuitItemsSpec.h"
#include "model/factories/CircuitItemFactory.h"
#include "model/files/designs/StudioCircuitParser.h"
#include "model/files/designs/StudioCircuitSerializer.h"
#include "model/resources/Circuit.h"

// Loading and saving a large circuit: what opening a sheet and each save of its tab cost.

namespace {

constexpr int kItems = 5000;

// A circuit of 5,000 items of the usual kinds: parts, wires with their lengths, grounds and net labels.
Circuit largeCircuit(CircuitItemFactory& factory) {
    // Eight kinds against four turns means a kind's place in this list fixes its turn: items 1 and
    // 9 are both wires turned by {0, 1}.
    const char* const kinds[] = {"Resistor", "Wire", "Capacitor", "Wire", "Inductor", "Ground", "Label", "Diode"};
    const std::complex<double> turns[] = {{1, 0}, {0, 1}, {-1, 0}, {0, -1}};
    Circuit circuit;
    const ProjectSpec noProject;
    for (int i = 0; i < kItems; ++i) {
        DesignItem item = *factory.createItem(std::string(kinds[i % 8]));
        const std::string name = item.spec.shortName + std::to_string(i);
        item.attributes["Name"] = name;
        // Rows of 100 items, using integer division for the row: item 250 lands at x = 1000, y =
        // 40.5.
        item.x = (i % 100) * 20.0;
        item.y = (i / 100) * 20.0 + 0.5;
        item.orientation = turns[i % 4];
        if (item.spec.typeName == "Wire") {
            // Lengths run from 10 to 39; the wire at i = 33 gets 13.
            item.attributes["length"] = std::to_string(10 + i % 30);
        }
        // Comes after the attributes are set, so the update sees a wire's length, and before the
        // item is moved from.
        factory.updateItemSpec(item, noProject);
        circuit.items.emplace(name, std::move(item));
    }
    return circuit;
}

// Member order matters: the factory takes the catalogue's address and the circuit is built with
// the factory, so each must be initialized before the next.
struct Fixture {
    CircuitItemsSpec catalogue;
    CircuitItemFactory factory{&catalogue};
    Circuit circuit = largeCircuit(factory);
};

} // namespace

static void BM_SaveCircuit5000(benchmark::State& state) {
    Fixture fixture;
    StudioCircuitSerializer writer;
    std::size_t bytes = 0;
    for (auto _ : state) {
        const std::vector<char> text = writer.serialize(fixture.circuit);
        bytes = text.size();
        benchmark::DoNotOptimize(text.data());
    }
    state.SetItemsProcessed(state.iterations() * kItems);
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(bytes));
}
BENCHMARK(BM_SaveCircuit5000)->Unit(benchmark::kMillisecond);

static void BM_LoadCircuit5000(benchmark::State& state) {
    Fixture fixture;
    StudioCircuitSerializer writer;
    const std::vector<char> text = writer.serialize(fixture.circuit);
    const auto path = std::filesystem::temp_directory_path() / "ostrel_bench_circuit_5000.yml";
    // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
    // file before the loop reads it.
    std::ofstream(path, std::ios::binary).write(text.data(), static_cast<std::streamsize>(text.size()));
    StudioCircuitParser reader(&fixture.factory);
    for (auto _ : state) {
        // Reading uses the stream up, so each pass opens a new one and the opening is timed too.
        std::ifstream stream(path, std::ios::binary);
        const auto circuit = reader.read(stream, text.size()).take();
        benchmark::DoNotOptimize(circuit.get());
    }
    std::filesystem::remove(path);
    state.SetItemsProcessed(state.iterations() * kItems);
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(text.size()));
}
BENCHMARK(BM_LoadCircuit5000)->Unit(benchmark::kMillisecond);

// A small circuit whose C block names a 15 MB source outside the project by its full path (one enumeration line, the
// longest read): what the circuit reader holds the window for when the tab opens it.
static void BM_LoadCircuitWithLargeBlockSource(benchmark::State& state) {
    Fixture fixture;
    const auto folder = std::filesystem::temp_directory_path();
    const auto source = folder / "ostrel_bench_block_source.c";
    {
        std::ofstream out(source, std::ios::binary);
        out << "typedef enum { ";
        // The bound is 15 * 2^20 = 15,728,640 bytes; the entry that reaches it is the last.
        for (int i = 0; out.tellp() < std::streamoff{15} << 20; ++i) {
            out << "PORT" << i << ", ";
        }
        out << "LAST } AnalogInputs;\n";
    }
    Circuit circuit;
    DesignItem block = *fixture.factory.createItem(std::string("CBlock"));
    block.attributes["Name"] = "B1";
    block.attributes["FileName"] = source.string();
    circuit.items.emplace("B1", std::move(block));
    const std::vector<char> text = StudioCircuitSerializer().serialize(circuit);
    const auto path = folder / "ostrel_bench_circuit_block.yml";
    std::ofstream(path, std::ios::binary).write(text.data(), static_cast<std::streamsize>(text.size()));
    StudioCircuitParser reader(&fixture.factory);
    for (auto _ : state) {
        std::ifstream stream(path, std::ios::binary);
        const auto read = reader.read(stream, text.size()).take();
        benchmark::DoNotOptimize(read.get());
    }
    std::filesystem::remove(path);
    std::filesystem::remove(source);
}
BENCHMARK(BM_LoadCircuitWithLargeBlockSource)->Unit(benchmark::kMillisecond);
