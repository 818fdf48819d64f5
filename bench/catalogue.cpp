#include <benchmark/benchmark.h>

#include "model/catalogue/CircuitItemsSpec.h"
#include "model/catalogue/MonitorItemsSpec.h"

// The circuit algorithms build a temporary circuit catalogue on every per-item spec update, so its construction
// is on a hot path.
static void BM_BuildCircuitCatalogue(benchmark::State& state) {
    for (auto _ : state) {
        CircuitItemsSpec catalogue;
        benchmark::DoNotOptimize(catalogue.specs.data());
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(CircuitItemsSpec::kindCount));
}
BENCHMARK(BM_BuildCircuitCatalogue);

static void BM_BuildMonitorCatalogue(benchmark::State& state) {
    for (auto _ : state) {
        MonitorItemsSpec catalogue;
        benchmark::DoNotOptimize(catalogue.specs.data());
    }
}
BENCHMARK(BM_BuildMonitorCatalogue);

// Copying one entry is what every new item costs.
static void BM_CopyResistorEntry(benchmark::State& state) {
    const CircuitItemsSpec catalogue;
    for (auto _ : state) {
        DesignItemSpec copy = catalogue.specs[CircuitItemsSpec::Resistor];
        benchmark::DoNotOptimize(copy.lines.data());
    }
}
BENCHMARK(BM_CopyResistorEntry);

static void BM_LookUpByName(benchmark::State& state) {
    const CircuitItemsSpec catalogue;
    for (auto _ : state) {
        benchmark::DoNotOptimize(catalogue.findSpec("HierarchicalSheet"));
    }
}
BENCHMARK(BM_LookUpByName);
