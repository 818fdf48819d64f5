/*
 * Times how fast port declarations are read out of Verilog and C sources, and how long a circuit
 * item takes to get its pins from such a C file. The builder functions write a source once per
 * call; each timed pass then makes a new parser from the whole text, or updates the item from a
 * file on disk. Every pass also compares the result with what the source declares, so builder and
 * check have to change together, and the check's cost is part of the figure. A wrong result ends
 * the run with an error.
 */
#include <benchmark/benchmark.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <streambuf>
#include <string>
#include <unistd.h>
#include <vector>

#include "core/Logger.h"
#include "model/ProjectSpec.h"
#include "model/catalogue/CircuitItemsSpec.h"
#include "model/factories/CircuitItemFactory.h"
#include "model/sources/c/CPortParser.h"
#include "model/sources/verilog/VerilogPortParser.h"

namespace {

// A header with `ports` ranged ports, each line carrying a line comment, behind a block comment of `commentBytes`.
std::string verilogSource(int ports, std::size_t commentBytes) {
    std::string source = "/*" + std::string(commentBytes, 'c') + "*/\n";
    // The port ranges are expressions over these defaults: [32*4-1:0] is [127:0], the 128 bits
    // that readsWideHeader expects. Changing a default changes that number.
    source += "module wide #(parameter WIDTH = 32, parameter DEPTH = 4) (\n";
    for (int i = 0; i < ports; ++i) {
        source += "    input wire [WIDTH*DEPTH-1:0] data_in_" + std::to_string(i) + ", // input lane\n";
    }
    // Every lane line ends its port with a comma, so the list needs this last port to close it.
    // Without a range it is 1 bit wide.
    source += "    output reg ready);\nendmodule\n";
    return source;
}

// Whether the parser read the header of verilogSource(ports, ...): every lane 128 bits wide, then the ready flag.
bool readsWideHeader(const ostrel::VerilogParser& parser, int ports) {
    const std::vector<ostrel::Port> read = parser.getPorts();
    if (read.size() != static_cast<std::size_t>(ports) + 1 || read.back().name != "ready" || read.back().width != 1) {
        return false;
    }
    // The size test above guarantees at least one element, so end() - 1 is valid; it leaves out
    // the ready flag, which is not a lane.
    return std::all_of(read.begin(), read.end() - 1, [](const ostrel::Port& port) { return port.width == 128; });
}

std::string cSource(int ports, std::size_t commentBytes) {
    std::string source = "/*" + std::string(commentBytes, 'c') + "*/\ntypedef enum {\n";
    for (int i = 0; i < ports; ++i) {
        source += "    SENSOR_" + std::to_string(i) + ", // analog lane\n";
    }
    // The name of the enumeration decides the side: the lanes must come back as inputs and LED as
    // the single output.
    source += "} AnalogInputs;\ntypedef enum { LED } DigitalOutputs;\n";
    return source;
}

void BM_VerilogPorts(benchmark::State& state) {
    const int ports = static_cast<int>(state.range(0));
    const std::string source = verilogSource(ports, 0);
    for (auto _ : state) {
        ostrel::VerilogParser parser(source);
        benchmark::DoNotOptimize(parser);
        if (!readsWideHeader(parser, ports)) {
            // SkipWithError only marks the run as failed; the loop has to be left explicitly.
            state.SkipWithError("the ports were not read as declared");
            break;
        }
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * source.size()));
}
// The port counts lie a factor of ten apart, so a parse whose cost grows faster than the source
// shows as a drop in bytes per second.
BENCHMARK(BM_VerilogPorts)->Arg(5000)->Arg(50000)->Unit(benchmark::kMillisecond);

void BM_VerilogLargeComment(benchmark::State& state) {
    // Ten ports whatever the argument, so the added time is that of getting past the comment.
    const std::string source = verilogSource(10, static_cast<std::size_t>(state.range(0)));
    for (auto _ : state) {
        ostrel::VerilogParser parser(source);
        benchmark::DoNotOptimize(parser);
        if (!readsWideHeader(parser, 10)) {
            state.SkipWithError("the ports behind the comment were not read as declared");
            break;
        }
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * source.size()));
}
BENCHMARK(BM_VerilogLargeComment)->Arg(1 << 20)->Arg(16 << 20)->Unit(benchmark::kMillisecond);

// Swallows the log, so that the figure is the parser's and not the terminal's.
class DiscardBuffer : public std::streambuf {
protected:
    // Returning anything but eof counts as success; eof would set the stream's badbit, and later
    // output would be skipped instead of swallowed.
    int_type overflow(int_type ch) override { return traits_type::not_eof(ch); }
    // Claims all n characters as written, since a smaller count is a failed write to the stream.
    std::streamsize xsputn(const char*, std::streamsize n) override { return n; }
};

// A port list of nothing but commas: every one of its pieces is unmatched and reported.
void BM_VerilogUnmatchedPieces(benchmark::State& state) {
    const std::string source = "module m(" + std::string(static_cast<std::size_t>(state.range(0)), ',') + ");";
    DiscardBuffer discard;
    std::ostream sink(&discard);
    // The log is shared by the whole program, so it must be taken off this local sink before the
    // function returns.
    ostrel::log.setOutput(&sink);
    for (auto _ : state) {
        ostrel::VerilogParser parser(source);
        if (parser.getModuleName() != "m" || !parser.getPorts().empty()) {
            state.SkipWithError("the comma flood was not read as a module without ports");
            break;
        }
        benchmark::DoNotOptimize(parser);
    }
    // Reached after a break as well, while sink and discard still exist.
    ostrel::log.setOutput(nullptr);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * source.size()));
}
BENCHMARK(BM_VerilogUnmatchedPieces)->Arg(1 << 20)->Unit(benchmark::kMillisecond);

void BM_CPorts(benchmark::State& state) {
    const int ports = static_cast<int>(state.range(0));
    const std::string source = cSource(ports, 0);
    for (auto _ : state) {
        ostrel::CParser parser(source);
        benchmark::DoNotOptimize(parser);
        if (parser.getInputs().size() != static_cast<std::size_t>(ports) || parser.getOutputs().size() != 1) {
            state.SkipWithError("the enumerations were not read as declared");
            break;
        }
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * source.size()));
}
// The second argument is the largest count still accepted, as refusal starts one above it; the
// check therefore expects every port to be read.
BENCHMARK(BM_CPorts)->Arg(5000)->Arg(ostrel::CParser::kMaxPortsPerSide)->Unit(benchmark::kMillisecond);

void BM_CLargeComment(benchmark::State& state) {
    const std::string source = cSource(10, static_cast<std::size_t>(state.range(0)));
    for (auto _ : state) {
        ostrel::CParser parser(source);
        benchmark::DoNotOptimize(parser);
        if (parser.getInputs().size() != 10 || parser.getOutputs().size() != 1) {
            state.SkipWithError("the enumerations behind the comment were not read as declared");
            break;
        }
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * source.size()));
}
BENCHMARK(BM_CLargeComment)->Arg(1 << 20)->Unit(benchmark::kMillisecond);

// One line of enumerators near the bound of a block source, as a generated header writes it: the window waits for
// this parse when the block is placed.
// With `initialisers`, each enumerator has one ("IN_7 = (7 << 1),").
std::string cEnumerationLine(std::size_t bytes, bool initialisers, int& ports) {
    std::string source = "typedef enum { ";
    ports = 0;
    // The length is tested before each enumerator, so the line ends up slightly longer than bytes.
    // For bytes = 20 the 15 opening characters plus "IN_0, " make 21, and ports is 1.
    while (source.size() < bytes) {
        // n is the index before the increment, so ports ends as the count and the last name is
        // IN_(ports - 1).
        const std::string n = std::to_string(ports++);
        source += "IN_" + n + (initialisers ? " = (" + n + " << 1), " : ", ");
    }
    source += "} AnalogInputs;\n";
    return source;
}

void BM_CEnumerationLine(benchmark::State& state) {
    int ports = 0;
    const std::string source = cEnumerationLine(static_cast<std::size_t>(state.range(0)), state.range(1) != 0, ports);
    for (auto _ : state) {
        ostrel::CParser parser(source);
        benchmark::DoNotOptimize(parser);
        // Each enumerator is one pin, its initialiser none; past the most a block's side holds, the source is refused.
        const std::vector<ostrel::Port>& inputs = parser.getInputs();
        // The sizes are compared first, so back() is not called on the empty list of a refused
        // source.
        const bool read =
            inputs.size() == static_cast<std::size_t>(ports) && inputs.back().name == "IN_" + std::to_string(ports - 1);
        // A refusal counts only past the limit, with no inputs kept and exactly one problem, so a
        // list cut short fails the run. The message is matched by its wording, which must stay in
        // step with the parser's.
        const bool refused =
            static_cast<std::size_t>(ports) > ostrel::CParser::kMaxPortsPerSide && inputs.empty() &&
            parser.getProblems().size() == 1 &&
            parser.getProblems().front().find("a block's side on the board holds no more") != std::string::npos;
        if (!read && !refused) {
            state.SkipWithError("the enumerators were not read as declared");
            break;
        }
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * source.size()));
    state.counters["ports"] = ports;
}
BENCHMARK(BM_CEnumerationLine)
    ->ArgsProduct({{4 << 20, 15 << 20}, {0, 1}})
    ->ArgNames({"bytes", "initialisers"})
    ->Unit(benchmark::kMillisecond);

// What the window waits for when a C block of such a line is placed or its source changes: the file read, its ports
// parsed and laid out as the block's pins, or refused when they are more than the block can show.
void BM_CBlockPinsOfEnumerationLine(benchmark::State& state) {
    int ports = 0;
    const std::string source = cEnumerationLine(static_cast<std::size_t>(state.range(0)), false, ports);
    const std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("bench_c_block_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    // The temporary stream is closed at the end of this statement, so the whole file is written
    // before the item reads it.
    std::ofstream(dir / "ports.c", std::ios::binary) << source;
    CircuitItemsSpec catalogue;
    const CircuitItemFactory factory(&catalogue);
    ProjectSpec project;
    project.projectUrl = dir.string();
    std::unique_ptr<DesignItem> item = const_cast<CircuitItemFactory&>(factory).createItem("CBlock");
    item->attributes["FileName"] = "ports.c";
    for (auto _ : state) {
        // The same item is updated on every pass, so its pads must be replaced, not added to, for
        // the count below to hold.
        factory.updateItemSpec(*item, project);
        const bool placed = item->error.empty() && item->spec.pads.size() == static_cast<std::size_t>(ports);
        const bool refused = static_cast<std::size_t>(ports) > ostrel::CParser::kMaxPortsPerSide &&
                             item->spec.pads.empty() &&
                             item->error.find("a block's side on the board holds no more") != std::string::npos;
        if (!placed && !refused) {
            state.SkipWithError("the block's pins are not its enumerators");
            break;
        }
    }
    // A failed check breaks out of the loop to here, so the folder is removed in that case too.
    std::filesystem::remove_all(dir);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * source.size()));
    state.counters["pins"] = ports;
}
BENCHMARK(BM_CBlockPinsOfEnumerationLine)->Arg(4 << 20)->Arg(15 << 20)->Unit(benchmark::kMillisecond);

} // namespace
