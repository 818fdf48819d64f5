// Recording samples of 14 signals (a full read list) into a signal log file. The unit's status stream at its usual
// decimation (2^8 ticks of 100 ns) is about 39,000 samples per second.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "core/FileSystemInterface.h"
#include "device/HILDeviceDataApplication.h"
#include "device/recording/LogBufferController.h"
#include "model/files/OslogFormat.h"

namespace {

constexpr std::size_t SIGNALS = 14;

class TempFolder {
public:
    TempFolder() {
        std::string pattern = (std::filesystem::temp_directory_path() / "ostrel-bench-XXXXXX").string();
        if (mkdtemp(pattern.data()) == nullptr) {
            std::abort();
        }
        folder_ = pattern;
    }
    ~TempFolder() {
        std::error_code error;
        std::filesystem::remove_all(folder_, error);
    }
    std::string file(const std::string& name) const { return (folder_ / name).string(); }

private:
    std::filesystem::path folder_;
};

std::vector<std::string> signalNames() {
    std::vector<std::string> names;
    for (std::size_t k = 0; k < SIGNALS; ++k) {
        names.push_back("signal_" + std::to_string(k));
    }
    return names;
}

// The writer alone: one record per call, as the parse thread hands them over. The file is restarted every 2^20
// records so that the run measures writing, not a growing file on a small disk.
void BM_WriteRecords(benchmark::State& state) {
    TempFolder folder;
    FileSystemInterface fileSystem;
    LogBufferController writer(fileSystem);
    const std::string path = folder.file("bench.oslog");
    const std::vector<std::string> names = signalNames();
    writer.configure(names, path);
    std::vector<double> values(SIGNALS, 0.0);
    double time = 0.0;
    std::uint64_t inFile = 0;
    for (auto _ : state) {
        time += 25.6e-6;
        for (std::size_t k = 0; k < SIGNALS; ++k) {
            values[k] = time * static_cast<double>(k + 1);
        }
        if (writer.writeRecord(time, values) != LogBufferController::RecordResult::Written) {
            state.SkipWithError("record not written");
            break;
        }
        if (++inFile == (1u << 20)) {
            state.PauseTiming();
            writer.configure(names, path);
            inFile = 0;
            state.ResumeTiming();
        }
    }
    writer.close();
    state.SetItemsProcessed(state.iterations());
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(ostrel::oslog::recordSize(SIGNALS)));
}
BENCHMARK(BM_WriteRecords);

// The data application's whole sample path while recording: latest values of the read list, then the logged values
// picked by name and written. An application bound to no unit, so that only this path is measured.
class DetachedApplication : public HILDeviceDataApplication {
public:
    DetachedApplication() = default;
};

void BM_RecordSamples(benchmark::State& state) {
    TempFolder folder;
    DetachedApplication application;
    const std::vector<std::string> names = signalNames();
    application.configureStatusReadList(names);
    application.startLogging();
    if (!application.configureLogBuffer(names, folder.file("bench.oslog"))) {
        state.SkipWithError("log not opened");
        return;
    }
    TimedMultiSignalSample sample;
    sample.values.assign(SIGNALS, 0.0);
    std::uint64_t inFile = 0;
    for (auto _ : state) {
        sample.time += 25.6e-6;
        for (std::size_t k = 0; k < SIGNALS; ++k) {
            sample.values[k] = sample.time * static_cast<double>(k + 1);
        }
        application.multiSignalRead(sample);
        if (++inFile == (1u << 20)) {
            state.PauseTiming();
            application.configureLogBuffer(names, folder.file("bench.oslog"));
            inFile = 0;
            state.ResumeTiming();
        }
    }
    if (!application.isLogging()) {
        state.SkipWithError("recording stopped");
    }
    application.stopLogging();
    state.SetItemsProcessed(state.iterations());
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(ostrel::oslog::recordSize(SIGNALS)));
}
BENCHMARK(BM_RecordSamples);

} // namespace
