// The reading side of a unit converts every register of every streamed sample with fastRead; these measure that
// conversion through the base class, as the reader calls it.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "model/parameters/AddressedParameterFactory.h"

namespace {

std::vector<Register> samples(std::uint32_t address) {
    std::vector<Register> registers;
    for (std::uint32_t i = 0; i < 4096; ++i) {
        registers.push_back(Register{address, i * 2654435761u});
    }
    return registers;
}

void fastReadOf(benchmark::State& state, const char* type) {
    const AddressedParameterFactory factory;
    const std::unique_ptr<ostrel::Parameter> parameter = factory.createAddressedParameter(type, 5);
    const auto registers = samples(5);
    std::size_t i = 0;
    for (auto _ : state) {
        parameter->fastRead(registers[i++ & 4095]);
        benchmark::DoNotOptimize(parameter->getDouble());
    }
    state.SetItemsProcessed(state.iterations());
}

void BM_FastReadVoltage(benchmark::State& state) {
    fastReadOf(state, "Voltage");
}
void BM_FastReadCapacitance(benchmark::State& state) {
    fastReadOf(state, "Capacitance");
}
void BM_FastReadBool(benchmark::State& state) {
    fastReadOf(state, "BoolParameter");
}
void BM_FastReadInteger(benchmark::State& state) {
    fastReadOf(state, "Integer");
}

// For comparison: the checked path, which range-checks and rounds each register.
void BM_ReadVoltage(benchmark::State& state) {
    const AddressedParameterFactory factory;
    const auto parameter = factory.createAddressedParameter("Voltage", 5);
    const auto registers = samples(5);
    std::size_t i = 0;
    for (auto _ : state) {
        parameter->read({registers[i++ & 4095]});
        benchmark::DoNotOptimize(parameter->getDouble());
    }
    state.SetItemsProcessed(state.iterations());
}

} // namespace

BENCHMARK(BM_FastReadVoltage);
BENCHMARK(BM_FastReadCapacitance);
BENCHMARK(BM_FastReadInteger);
BENCHMARK(BM_FastReadBool);
BENCHMARK(BM_ReadVoltage);
