// Turning sample frames of a full read list into signal values, as the parse thread does for every frame.
#include <benchmark/benchmark.h>

#include "device/signals/SignalReader.h"
#include "device/signals/Translator.h"

#include <mutex>
#include <string>
#include <vector>

namespace {

// Measures how fast SignalReader turns register frames into signal samples, with and without a
// time register in each frame. The frames are built before the timed loop, so building them costs
// the result nothing. Their addresses have to match those given to the translator.
struct Sink : MultiSignalReadListener {
    void multiSignalRead(const TimedMultiSignalSample& sample) override {
        benchmark::DoNotOptimize(sample.values.data());
        ++count;
    }
    std::uint64_t count = 0;
};

// Either layout gives 15 registers a frame, which keeps the two runs comparable: with time,
// address 4 takes the place of the fifteenth signal. Frame 3, slot 5 holds address 0x105 and value
// 11.
std::vector<std::vector<Register>> frames(std::size_t count, bool withTime) {
    std::vector<std::vector<Register>> out(count);
    const std::size_t slots = withTime ? 14 : 15;
    for (std::size_t k = 0; k < count; ++k) {
        for (std::size_t i = 0; i < slots; ++i) {
            out[k].push_back(Register{static_cast<std::uint32_t>(0x100 + i), static_cast<std::uint32_t>(k * 2 + i)});
        }
        if (withTime) {
            out[k].push_back(Register{4, static_cast<std::uint32_t>(k * 10)});
        }
    }
    return out;
}

void BM_SignalReaderFrames(benchmark::State& state) {
    const bool withTime = state.range(0) != 0;
    Translator translator;
    const char* types[] = {"Voltage", "Current", "Integer", "Gain", "Capacitance"};
    for (std::uint32_t i = 0; i < 15; ++i) {
        translator.addSignal("S" + std::to_string(i), types[i % 5], 0x100 + i);
    }
    translator.addSignal("TIME_LO", "Integer", 4);
    Spinlock lock;
    SignalReader reader(&translator, &lock);
    Sink sink;
    reader.addMultiSignalListener(&sink);
    reader.setWithTimeLocked(withTime);
    const auto input = frames(4096, withTime);
    for (auto _ : state) {
        // Held across all 4096 frames, so a pass pays for locking once.
        std::lock_guard<Spinlock> guard(lock);
        for (const auto& frame : input) {
            reader.registersRead(frame);
        }
    }
    // Items are frames, not registers.
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(input.size()));
    state.SetLabel(withTime ? "14 signals + TIME_LO" : "15 signals");
}

} // namespace

BENCHMARK(BM_SignalReaderFrames)->Arg(0)->Arg(1);
