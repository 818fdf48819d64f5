// The parse path of a unit's input: ring to parse buffer to frames to decoded registers, on a synthetic stream of
// 15-register sample frames (14 signals and the time counter) in which 1% of the words are corrupted.
#include <benchmark/benchmark.h>

#include "core/Logger.h"
#include "device/protocol/StreamFifo.h"
#include "device/protocol/StreamParser.h"
#include "platform/UnitFrameCodec.h"

#include <cstdint>
#include <random>
#include <vector>

namespace {

constexpr std::size_t kSlots = 15;
constexpr std::uint8_t kListId = 3;
// A 64 MiB synthetic stream is built once; each iteration feeds it kPasses times, 1 GiB in all.
constexpr std::size_t kStreamBytes = 64u << 20;
constexpr std::size_t kPasses = 16;
// What the read thread appends per transfer.
constexpr std::size_t kTransfer = 0x40000;

std::vector<std::uint8_t> makeStream(double corruptedWordShare) {
    std::mt19937 rng(12345);
    std::vector<std::uint8_t> stream;
    stream.reserve(kStreamBytes + 128);
    std::vector<std::uint32_t> values(kSlots);
    std::uint32_t t = 0;
    while (stream.size() < kStreamBytes) {
        for (std::size_t i = 0; i < kSlots; ++i) {
            values[i] = rng();
        }
        values[kSlots - 1] = t += 200;
        const auto frame = ostrel::platform::makeSampleFrame(kListId, values, t);
        stream.insert(stream.end(), frame.begin(), frame.end());
    }
    std::uniform_real_distribution<double> share(0.0, 1.0);
    std::uniform_int_distribution<int> byteOf(0, 3);
    for (std::size_t w = 0; w + 4 <= stream.size(); w += 4) {
        if (share(rng) < corruptedWordShare) {
            stream[w + static_cast<std::size_t>(byteOf(rng))] ^= static_cast<std::uint8_t>(1u << (rng() % 8));
        }
    }
    return stream;
}

struct Sink : MultiRegisterReadListener {
    void registersRead(const std::vector<Register>& registers) override {
        ++samples;
        for (const Register& r : registers) {
            checksum += r.value;
        }
    }
    std::uint64_t samples = 0;
    std::uint64_t checksum = 0;
};

void BM_StreamParse(benchmark::State& state) {
    ostrel::log.setThreshold(ostrel::WARNING); // the parser's rate lines are not what is measured
    const auto stream = makeStream(static_cast<double>(state.range(0)) / 1000.0);
    std::vector<std::uint32_t> addresses(kSlots);
    for (std::size_t i = 0; i < kSlots; ++i) {
        addresses[i] = static_cast<std::uint32_t>(0x100 + i);
    }
    StreamFifo fifo;
    StreamParser parser;
    Sink sink;
    parser.addMultiRegisterReadListener(&sink);
    parser.configureMultiRegisterParser(addresses, kListId);

    std::uint64_t bytes = 0;
    for (auto _ : state) {
        for (std::size_t pass = 0; pass < kPasses; ++pass) {
            for (std::size_t pos = 0; pos < stream.size(); pos += kTransfer) {
                const std::size_t n = std::min(kTransfer, stream.size() - pos);
                fifo.append(stream.data() + pos, n);
                while (fifo.usage() != 0) {
                    parser.readFifo(fifo);
                    parser.parse();
                }
            }
            bytes += stream.size();
        }
    }
    benchmark::DoNotOptimize(sink.checksum);
    state.SetBytesProcessed(static_cast<std::int64_t>(bytes));
    state.SetItemsProcessed(static_cast<std::int64_t>(sink.samples));
    state.counters["samples_lost_%"] =
        100.0 *
        (1.0 - static_cast<double>(sink.samples) / (static_cast<double>(bytes) / static_cast<double>(4 * kSlots + 12)));
}

} // namespace

// Argument: corrupted words per thousand (10 = 1%, 0 = a clean stream).
// aim BM_StreamParse: over 400 MB/s (the link's limit)
BENCHMARK(BM_StreamParse)->Arg(10)->Arg(0)->Unit(benchmark::kMillisecond)->MinTime(2.0);
