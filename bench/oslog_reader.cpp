// Reading a signal log of 15 signals x 10^6 samples (128 MB) from the page cache.
//
// Two figures: a warm loop of reads in one process, and the first open in a fresh process, where the memory the log
// needs has never been touched before. For the second the program runs itself once per measurement:
//
//   bench_oslog_reader --write FILE               writes the log and prints "SAMPLES CHECKSUM"
//   bench_oslog_reader --open-once FILE SAMPLES CHECKSUM
//                                                 opens it once, checks it, prints MB/s, resident and anonymous
//                                                 bytes per value and whether the log was mapped
//
// so that the open-once run can also be timed from outside as a whole process (e.g. with /usr/bin/time -v). Every
// run checks the sample count of every signal and a checksum of every time and value, and fails on a mismatch. The
// file is read as the studio opens a log, by its path: mapped in place where it can be (the resident memory then
// counts the file's pages mapped from the page cache, the anonymous memory only what the log holds of its own).
#include <benchmark/benchmark.h>

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <bit>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "core/Logger.h"
#include "core/files/ReadableFile.h"
#include "model/files/log/OslogFormat.h"
#include "model/files/log/StudioLogParser.h"
#include "model/resources/Log.h"

extern char** environ;

namespace {

constexpr std::size_t SIGNALS = 15;
constexpr std::size_t SAMPLES = 1000000;

// Sums the bits of every number, each column's mixed with its own odd weight and each number with its index, so that
// a value in the wrong column, the wrong row or a time taken for a value changes the sum.
struct Checksum {
    std::uint64_t sum = 0;

    template <typename Numbers> void addColumn(std::size_t column, const Numbers& numbers, std::size_t count) {
        std::uint64_t columnSum = 0;
        for (std::size_t i = 0; i < count; ++i) {
            columnSum += std::bit_cast<std::uint64_t>(numbers[i]) ^ i;
        }
        sum += columnSum * (2 * column + 1);
    }
};

double timeOf(std::size_t sample) {
    return static_cast<double>(sample) * 1e-5;
}
double valueOf(std::size_t sample, std::size_t signal) {
    return std::sin(static_cast<double>(sample * (signal + 1)) * 1e-3);
}

// Writes the log and gives the checksum the reader must reproduce.
std::uint64_t writeLog(const std::filesystem::path& path) {
    std::vector<std::string> names;
    for (std::size_t k = 0; k < SIGNALS; ++k) {
        names.push_back("signal_" + std::to_string(k));
    }
    std::vector<char> bytes = ostrel::oslog::encodeHeader(names);
    bytes.reserve(bytes.size() + SAMPLES * ostrel::oslog::recordSize(SIGNALS));
    std::vector<std::vector<double>> columns(SIGNALS + 1, std::vector<double>(SAMPLES));
    std::vector<double> values(SIGNALS);
    for (std::size_t i = 0; i < SAMPLES; ++i) {
        columns[0][i] = timeOf(i);
        for (std::size_t k = 0; k < SIGNALS; ++k) {
            values[k] = valueOf(i, k);
            columns[k + 1][i] = values[k];
        }
        ostrel::oslog::appendRecord(bytes, timeOf(i), values);
    }
    std::ofstream out(path, std::ios::binary);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out.flush()) {
        std::fprintf(stderr, "cannot write %s\n", path.c_str());
        std::exit(1);
    }
    Checksum checksum;
    for (std::size_t c = 0; c < columns.size(); ++c) {
        checksum.addColumn(c, columns[c], SAMPLES);
    }
    return checksum.sum;
}

// Empty when the log is not the one written: a wrong shape names what is wrong.
std::optional<std::string> verify(const Log& log, std::size_t samples, std::uint64_t expected) {
    if (log.signals.size() != SIGNALS) {
        return "signal count " + std::to_string(log.signals.size());
    }
    for (const LogSignal& signal : log.signals) {
        if (signal.times.size() != samples || signal.values.size() != samples) {
            return signal.name + " has " + std::to_string(signal.values.size()) + " samples";
        }
    }
    Checksum checksum;
    checksum.addColumn(0, log.signals.front().times, samples);
    for (std::size_t k = 0; k < SIGNALS; ++k) {
        checksum.addColumn(k + 1, log.signals[k].values, samples);
    }
    if (checksum.sum != expected) {
        return "checksum " + std::to_string(checksum.sum) + ", expected " + std::to_string(expected);
    }
    return std::nullopt;
}

std::unique_ptr<Resource> readLog(const std::filesystem::path& path) {
    return StudioLogParser().readOpened(ReadableFile(path.string()), nullptr).take();
}

// This process's resident memory and the part of it that is its own (not pages of files it maps), in bytes.
struct Memory {
    std::uint64_t resident = 0;
    std::uint64_t anonymous = 0;
};
Memory memoryNow() {
    std::ifstream statm("/proc/self/statm");
    std::uint64_t size = 0;
    std::uint64_t resident = 0;
    std::uint64_t shared = 0;
    statm >> size >> resident >> shared;
    const auto page = static_cast<std::uint64_t>(sysconf(_SC_PAGESIZE));
    return {resident * page, (resident - shared) * page};
}

// The open-once run: one line "SECONDS RESIDENT_BYTES_PER_VALUE MB/s ANONYMOUS_BYTES_PER_VALUE MAPPED" on success.
int openOnce(const char* path, std::size_t samples, std::uint64_t expected) {
    ostrel::log.setThreshold(ostrel::ERROR + 1);
    const std::uint64_t fileSize = std::filesystem::file_size(path);
    const Memory before = memoryNow();
    const auto start = std::chrono::steady_clock::now();
    std::unique_ptr<Resource> resource = readLog(path);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const Memory after = memoryNow();
    const auto* log = dynamic_cast<const Log*>(resource.get());
    if (log == nullptr) {
        std::fprintf(stderr, "%s was not read\n", path);
        return 1;
    }
    if (std::optional<std::string> wrong = verify(*log, samples, expected)) {
        std::fprintf(stderr, "%s read wrong: %s\n", path, wrong->c_str());
        return 1;
    }
    const auto values = static_cast<double>(samples * SIGNALS);
    const double perValue = static_cast<double>(after.resident - before.resident) / values;
    const double anonymousPerValue =
        (static_cast<double>(after.anonymous) - static_cast<double>(before.anonymous)) / values;
    const bool mapped = log->signals.front().values.stride() != sizeof(double);
    std::printf("%.6f %.3f %.1f %.3f %d\n", seconds, perValue, static_cast<double>(fileSize) / seconds / 1e6,
                anonymousPerValue, mapped ? 1 : 0);
    return 0;
}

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
        checksum_ = writeLog(path_);
        size_ = std::filesystem::file_size(path_);
    }
    ~LogFile() {
        std::error_code error;
        std::filesystem::remove_all(folder_, error);
    }
    LogFile(const LogFile&) = delete;
    LogFile& operator=(const LogFile&) = delete;

    const std::filesystem::path& path() const { return path_; }
    std::uint64_t size() const { return size_; }
    std::uint64_t checksum() const { return checksum_; }

private:
    std::filesystem::path folder_;
    std::filesystem::path path_;
    std::uint64_t size_ = 0;
    std::uint64_t checksum_ = 0;
};

const LogFile& logFile() {
    static const LogFile file;
    return file;
}

void BM_ReadOslogWarm(benchmark::State& state) {
    const LogFile& file = logFile();
    ostrel::log.setThreshold(ostrel::ERROR + 1); // keep the per-read INFO lines out of the figures
    for (auto _ : state) {
        std::unique_ptr<Resource> resource = readLog(file.path());
        state.PauseTiming();
        const auto* log = dynamic_cast<const Log*>(resource.get());
        std::optional<std::string> wrong = log ? verify(*log, SAMPLES, file.checksum()) : "no log";
        resource.reset(); // freed outside the timing: a first open is measured on its own below
        state.ResumeTiming();
        if (wrong) {
            state.SkipWithError(("the log did not read back whole: " + *wrong).c_str());
            break;
        }
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * file.size()));
}

// Runs this program with --open-once and gives its output line; empty when it failed.
std::string runOpenOnce(const LogFile& file) {
    int pipeEnds[2];
    if (pipe(pipeEnds) != 0) {
        return {};
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, pipeEnds[0]);
    std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
    std::string mode = "--open-once";
    std::string path = file.path().string();
    std::string samples = std::to_string(SAMPLES);
    std::string checksum = std::to_string(file.checksum());
    char* argv[] = {self.data(), mode.data(), path.data(), samples.data(), checksum.data(), nullptr};
    pid_t child = 0;
    const int spawned = posix_spawn(&child, self.c_str(), &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    close(pipeEnds[1]);
    std::string output;
    char buffer[256];
    for (ssize_t n; spawned == 0 && (n = read(pipeEnds[0], buffer, sizeof buffer)) > 0;) {
        output.append(buffer, static_cast<std::size_t>(n));
    }
    close(pipeEnds[0]);
    int status = 0;
    if (spawned != 0 || waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        return {};
    }
    return output;
}

// Each iteration is one fresh process opening the log once; the time is the open as that process measured it.
void BM_ReadOslogFirstOpen(benchmark::State& state) {
    const LogFile& file = logFile();
    double perValue = 0.0;
    double anonymousPerValue = 0.0;
    int mapped = 0;
    for (auto _ : state) {
        const std::string line = runOpenOnce(file);
        double seconds = 0.0;
        double mbPerSecond = 0.0;
        if (std::sscanf(line.c_str(), "%lf %lf %lf %lf %d", &seconds, &perValue, &mbPerSecond, &anonymousPerValue,
                        &mapped) != 5) {
            state.SkipWithError("the open-once run failed or read the log wrong");
            break;
        }
        state.SetIterationTime(seconds);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * file.size()));
    state.counters["resident B/value"] = perValue;
    state.counters["anonymous B/value"] = anonymousPerValue;
    state.counters["mapped"] = mapped;
}

} // namespace

BENCHMARK(BM_ReadOslogWarm)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ReadOslogFirstOpen)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(10);

int main(int argc, char** argv) {
    if (argc == 3 && std::strcmp(argv[1], "--write") == 0) {
        const std::uint64_t checksum = writeLog(argv[2]);
        std::printf("%zu %llu\n", SAMPLES, static_cast<unsigned long long>(checksum));
        return 0;
    }
    if (argc == 5 && std::strcmp(argv[1], "--open-once") == 0) {
        return openOnce(argv[2], std::strtoull(argv[3], nullptr, 10), std::strtoull(argv[4], nullptr, 10));
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
