// Recording samples of 14 signals (a full read list) into a signal log file. The unit's status stream at its usual
// decimation (2^8 ticks of 100 ns) is about 39,000 samples per second.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "core/files/ReadableFile.h"
#include "core/system/LeasedMapping.h"
#include "device/HILDeviceDataApplication.h"
#include "device/recording/LogBufferController.h"
#include "model/files/log/OslogFormat.h"
#include "model/files/log/StudioLogParser.h"
#include "model/resources/Log.h"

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
    LogBufferController writer;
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

// Run with "overwrite" on over the log on show: the time from asking the data application to record into the log's file
// to its answer, with a log of range(0) values (8 signals) shown, read in place from that file. The log on show must
// keep its file, read in place, and its numbers (checked): the recording may neither wait for the log to copy its
// file in nor take it away.
void BM_StartOverALogOnShow(benchmark::State& state) {
    TempFolder folder;
    constexpr std::size_t SHOWN = 8;
    const auto records = static_cast<std::size_t>(state.range(0)) / SHOWN;
    std::vector<std::string> shownNames;
    for (std::size_t k = 0; k < SHOWN; ++k) {
        shownNames.push_back("shown_" + std::to_string(k));
    }
    // One file for each start, written ahead: each start puts a new file at the name, and the next needs a log there.
    const auto starts = static_cast<std::size_t>(state.max_iterations);
    for (std::size_t i = 0; i < starts; ++i) {
        std::ofstream out(folder.file("pool" + std::to_string(i) + ".oslog"), std::ios::binary);
        const std::vector<char> header = ostrel::oslog::encodeHeader(shownNames);
        out.write(header.data(), static_cast<std::streamsize>(header.size()));
        std::vector<char> block;
        std::vector<double> values(SHOWN);
        for (std::size_t r = 0; r < records; ++r) {
            for (std::size_t k = 0; k < SHOWN; ++k) {
                values[k] = static_cast<double>(r % 1000) + static_cast<double>(k);
            }
            ostrel::oslog::appendRecord(block, static_cast<double>(r) * 1e-4, values);
            if (block.size() > (std::size_t{1} << 22)) {
                out.write(block.data(), static_cast<std::streamsize>(block.size()));
                block.clear();
            }
        }
        out.write(block.data(), static_cast<std::streamsize>(block.size()));
    }
    DetachedApplication application;
    const std::vector<std::string> names = signalNames();
    application.configureStatusReadList(names);
    const std::string path = folder.file("run.oslog");
    std::size_t start = 0;
    for (auto _ : state) {
        state.PauseTiming();
        std::filesystem::rename(folder.file("pool" + std::to_string(start++) + ".oslog"), path);
        DocumentRead answer = StudioLogParser().readOpened(ReadableFile(path), nullptr);
        const std::string refusal = answer.reason();
        std::unique_ptr<Resource> read = answer.take();
        auto* shown = dynamic_cast<Log*>(read.get());
        if (shown == nullptr || !shown->mappedFile) {
            state.SkipWithError(("the log on show was not read in place: " + refusal).c_str());
            return;
        }
        const double last = shown->signals.back().values.back();
        state.ResumeTiming();
        const bool started = application.configureLogBuffer(names, path, true);
        state.PauseTiming();
        if (!started || shown->mappedFile->state() != LeasedMapping::State::Mapped ||
            shown->signals.back().values.back() != last) {
            state.SkipWithError("the recording did not start, or the log on show lost its file or its numbers");
            return;
        }
        read.reset();
        state.ResumeTiming();
    }
    state.counters["values"] = static_cast<double>(state.range(0));
}
BENCHMARK(BM_StartOverALogOnShow)->Arg(10'000'000)->Arg(100'000'000)->Iterations(3)->Unit(benchmark::kMillisecond);

} // namespace
