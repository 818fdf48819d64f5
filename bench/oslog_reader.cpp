// Reading a signal log of 15 signals x 10^6 samples from the page cache.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "core/Logger.h"
#include "model/files/OslogFormat.h"
#include "model/files/StudioLogParser.h"
#include "model/resources/Log.h"

namespace {

constexpr std::size_t SIGNALS = 15;
constexpr std::size_t SAMPLES = 1000000;

// The log file, written once per run into a fresh temporary folder and removed at exit.
class LogFile {
public:
    LogFile() {
        std::string pattern = (std::filesystem::temp_directory_path() / "ostrel-bench-XXXXXX").string();
        if (mkdtemp(pattern.data()) == nullptr) {
            std::abort();
        }
        folder_ = pattern;
        path_ = folder_ / "bench.oslog";
        std::vector<std::string> names;
        for (std::size_t k = 0; k < SIGNALS; ++k) {
            names.push_back("signal_" + std::to_string(k));
        }
        std::vector<char> bytes = ostrel::oslog::encodeHeader(names);
        bytes.reserve(bytes.size() + SAMPLES * ostrel::oslog::recordSize(SIGNALS));
        std::vector<double> values(SIGNALS);
        for (std::size_t i = 0; i < SAMPLES; ++i) {
            for (std::size_t k = 0; k < SIGNALS; ++k) {
                values[k] = std::sin(static_cast<double>(i * (k + 1)) * 1e-3);
            }
            ostrel::oslog::appendRecord(bytes, static_cast<double>(i) * 1e-5, values);
        }
        std::ofstream out(path_, std::ios::binary);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        size_ = bytes.size();
    }
    ~LogFile() {
        std::error_code error;
        std::filesystem::remove_all(folder_, error);
    }
    LogFile(const LogFile&) = delete;
    LogFile& operator=(const LogFile&) = delete;

    const std::filesystem::path& path() const { return path_; }
    std::size_t size() const { return size_; }

private:
    std::filesystem::path folder_;
    std::filesystem::path path_;
    std::size_t size_ = 0;
};

void BM_ReadOslog(benchmark::State& state) {
    static const LogFile file;
    ostrel::log.setThreshold(ostrel::ERROR + 1); // keep the per-read INFO lines out of the figures
    StudioLogParser parser;
    for (auto _ : state) {
        std::ifstream stream(file.path(), std::ios::binary);
        std::unique_ptr<Resource> log = parser.parse(stream, file.size());
        if (!log || static_cast<Log&>(*log).signals.front().values.size() != SAMPLES) {
            state.SkipWithError("the log did not read back whole");
            break;
        }
        benchmark::DoNotOptimize(log.get());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * file.size()));
    state.counters["samples/s"] =
        benchmark::Counter(static_cast<double>(state.iterations() * SAMPLES * SIGNALS), benchmark::Counter::kIsRate);
}

} // namespace

BENCHMARK(BM_ReadOslog)->Unit(benchmark::kMillisecond)->UseRealTime();
