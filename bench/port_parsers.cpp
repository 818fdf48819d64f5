#include <benchmark/benchmark.h>

#include <algorithm>
#include <ostream>
#include <streambuf>
#include <string>
#include <vector>

#include "core/Logger.h"
#include "model/sources/c/CPortParser.h"
#include "model/sources/verilog/VerilogPortParser.h"

namespace {

// A header with `ports` ranged ports, each line carrying a line comment, behind a block comment of `commentBytes`.
std::string verilogSource(int ports, std::size_t commentBytes) {
    std::string source = "/*" + std::string(commentBytes, 'c') + "*/\n";
    source += "module wide #(parameter WIDTH = 32, parameter DEPTH = 4) (\n";
    for (int i = 0; i < ports; ++i) {
        source += "    input wire [WIDTH*DEPTH-1:0] data_in_" + std::to_string(i) + ", // input lane\n";
    }
    source += "    output reg ready);\nendmodule\n";
    return source;
}

// Whether the parser read the header of verilogSource(ports, ...): every lane 128 bits wide, then the ready flag.
bool readsWideHeader(const ostrel::VerilogParser& parser, int ports) {
    const std::vector<ostrel::Port> read = parser.getPorts();
    if (read.size() != static_cast<std::size_t>(ports) + 1 || read.back().name != "ready" || read.back().width != 1) {
        return false;
    }
    return std::all_of(read.begin(), read.end() - 1, [](const ostrel::Port& port) { return port.width == 128; });
}

std::string cSource(int ports, std::size_t commentBytes) {
    std::string source = "/*" + std::string(commentBytes, 'c') + "*/\ntypedef enum {\n";
    for (int i = 0; i < ports; ++i) {
        source += "    SENSOR_" + std::to_string(i) + ", // analog lane\n";
    }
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
            state.SkipWithError("the ports were not read as declared");
            break;
        }
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * source.size()));
}
BENCHMARK(BM_VerilogPorts)->Arg(5000)->Arg(50000)->Unit(benchmark::kMillisecond);

void BM_VerilogLargeComment(benchmark::State& state) {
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
    int_type overflow(int_type ch) override { return traits_type::not_eof(ch); }
    std::streamsize xsputn(const char*, std::streamsize n) override { return n; }
};

// A port list of nothing but commas: every one of its pieces is unmatched and reported.
void BM_VerilogUnmatchedPieces(benchmark::State& state) {
    const std::string source = "module m(" + std::string(static_cast<std::size_t>(state.range(0)), ',') + ");";
    DiscardBuffer discard;
    std::ostream sink(&discard);
    ostrel::log.setOutput(&sink);
    for (auto _ : state) {
        ostrel::VerilogParser parser(source);
        if (parser.getModuleName() != "m" || !parser.getPorts().empty()) {
            state.SkipWithError("the comma flood was not read as a module without ports");
            break;
        }
        benchmark::DoNotOptimize(parser);
    }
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
BENCHMARK(BM_CPorts)->Arg(5000)->Arg(50000)->Unit(benchmark::kMillisecond);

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

} // namespace
