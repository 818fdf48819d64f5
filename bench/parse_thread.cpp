// A unit's whole parse thread while it records: ring to parse buffer to frames, frames to signal values (signal
// reader), the controller's hand-over to its listeners, the data application's latest values of the read list and
// the signal log of 14 signals, written to a file. The stream is what the unit sends for a read list of those 14
// signals and its time counter: 15-register sample frames (72 bytes), appended to the ring a transfer at a time.
//
// The controller is the real one, on a unit that never boots, so its own parse thread stays idle and this thread
// does its work; only that work is timed (the read thread's copying of transfers into the ring is not). Every pass
// checks that each frame became one record, that the file holds exactly the header and those records, and that its last
// record carries the last frame's time and values.
#include <benchmark/benchmark.h>

#include "core/Logger.h"
#include "device/HILDeviceDataApplication.h"
#include "device/controller/Bootloader.h"
#include "device/controller/HILDeviceController.h"
#include "device/protocol/StreamParser.h"
#include "device/signals/SignalReader.h"
#include "device/signals/Translator.h"
#include "device/transport/BootableDuplexStreamDevice.h"
#include "device/transport/StreamController.h"
#include "model/files/log/OslogFormat.h"
#include "model/parameters/AddressedParameterFactory.h"
#include "platform/UnitFrameCodec.h"

#include <bit>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <string>
#include <sys/resource.h>
#include <vector>

namespace {

constexpr std::size_t kSignals = 14;
constexpr std::uint32_t kFirstAddress = 0x100;
constexpr std::uint32_t kTimeAddress = 4;
// One pass feeds a 64 MiB stream; the log file is started afresh for each pass, so the disk holds one pass's log.
constexpr std::size_t kStreamBytes = 64u << 20;
// What the read thread appends per transfer.
constexpr std::size_t kTransfer = 0x40000;

class IdleDevice : public BootableDuplexStreamDevice {
public:
    void startBoot() override {}
    void endBoot() override {}
    unsigned long write(std::vector<std::uint8_t> bytes) override { return static_cast<unsigned long>(bytes.size()); }
    StreamReadBuffer& read() override {
        buffer.size = 0;
        return buffer;
    }
    void close() override {}

private:
    StreamReadBuffer buffer;
};

class IdleBootLoader : public Bootloader {
public:
    void start() override {}
    void stop() override {}
    bool started() override { return false; }
    double getProgress() override { return 0.0; }
    bool bootFinished() override { return false; }
    void periodicTask() override {}
    void setBinaryUrl(const std::string&) override {}
};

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

const char* const kTypes[] = {"Voltage", "Current", "Integer", "Gain", "Capacitance"};

std::string signalName(std::size_t k) {
    // Zero-padded, so the read list (sorted by name) keeps slot k for signal k.
    return std::string("signal_") + (k < 10 ? "0" : "") + std::to_string(k);
}

struct Stream {
    std::vector<std::uint8_t> bytes;
    std::uint64_t frames = 0;
    // What the last frame must become: its time and its 14 values.
    double lastTime = 0.0;
    std::vector<double> lastValues;
};

// Sample frames of random values and a time counter that advances 256 counts a frame (wrapping at 32 bits).
Stream makeStream(std::uint8_t listId) {
    std::mt19937 rng(12345);
    Stream stream;
    stream.bytes.reserve(kStreamBytes + 128);
    std::vector<std::uint32_t> values(kSignals + 1);
    std::uint32_t counter = 0;
    std::uint64_t lastCount = 0;
    double time = 0.0;
    while (stream.bytes.size() + 4 * values.size() + 12 <= kStreamBytes) {
        for (std::size_t i = 0; i < kSignals; ++i) {
            values[i] = rng() & ~1u;
        }
        counter += 256;
        values[kSignals] = counter;
        const auto frame = ostrel::platform::makeSampleFrame(listId, values, static_cast<std::uint32_t>(stream.frames));
        stream.bytes.insert(stream.bytes.end(), frame.begin(), frame.end());
        ++stream.frames;
        // The reader's own arithmetic, so that the expected time is the same double.
        const std::uint64_t count = counter;
        const std::uint64_t delta = count < lastCount ? count + 0x100000000ULL - lastCount : count - lastCount;
        lastCount = count;
        time += static_cast<double>(delta) * SignalReader::kSecondsPerTimeCount;
    }
    stream.lastTime = time;
    const AddressedParameterFactory factory;
    for (std::size_t i = 0; i < kSignals; ++i) {
        auto parameter = factory.createAddressedParameter(kTypes[i % 5], static_cast<int>(kFirstAddress + i));
        parameter->fastRead(Register{static_cast<std::uint32_t>(kFirstAddress + i), values[i]});
        stream.lastValues.push_back(parameter->getDouble());
    }
    return stream;
}

double readDouble(const char* p) {
    std::uint64_t bits;
    std::memcpy(&bits, p, 8);
    if constexpr (std::endian::native == std::endian::big) {
        bits = __builtin_bswap64(bits);
    }
    return std::bit_cast<double>(bits);
}

// Empty when the file is what the pass should have written, else what is wrong.
std::string checkLog(const std::string& path, std::uint64_t headerBytes, const Stream& stream) {
    const std::uint64_t recordBytes = ostrel::oslog::recordSize(kSignals);
    const std::uint64_t expected = headerBytes + stream.frames * recordBytes;
    const std::uint64_t size = std::filesystem::file_size(path);
    if (size != expected) {
        return "log holds " + std::to_string(size) + " bytes, expected " + std::to_string(expected);
    }
    std::ifstream in(path, std::ios::binary);
    in.seekg(static_cast<std::streamoff>(size - recordBytes));
    std::vector<char> record(recordBytes);
    in.read(record.data(), static_cast<std::streamsize>(recordBytes));
    if (!in || readDouble(record.data()) != stream.lastTime) {
        return "the last record's time is wrong";
    }
    for (std::size_t i = 0; i < kSignals; ++i) {
        if (readDouble(record.data() + 8 * (i + 1)) != stream.lastValues[i]) {
            return "the last record's value " + std::to_string(i) + " is wrong";
        }
    }
    return {};
}

// User and system CPU seconds of the calling thread.
std::pair<double, double> threadTimes() {
    rusage usage{};
    getrusage(RUSAGE_THREAD, &usage);
    const auto seconds = [](const timeval& t) {
        return static_cast<double>(t.tv_sec) + 1e-6 * static_cast<double>(t.tv_usec);
    };
    return {seconds(usage.ru_utime), seconds(usage.ru_stime)};
}

// Counts what the controller passes on, as any listener of the unit's samples would see it.
struct Counter : MultiSignalReadListener {
    void multiSignalRead(const TimedMultiSignalSample& sample) override { samples += sample.values.size() == kSignals; }
    bool acceptsBatches() override { return true; }
    void multiSignalReadBatch(const TimedMultiSignalBatch& batch) override {
        samples += batch.signals == kSignals ? batch.frames : 0;
    }
    std::uint64_t samples = 0;
};

void BM_ParseThreadRecording(benchmark::State& state) {
    ostrel::log.setThreshold(ostrel::WARNING); // the parser's rate lines are not what is measured
    TempFolder folder;
    HILDeviceController controller(std::make_unique<IdleDevice>(), std::make_unique<IdleBootLoader>(), "BENCH001");
    std::vector<std::string> names;
    for (std::size_t k = 0; k < kSignals; ++k) {
        names.push_back(signalName(k));
    }
    controller.runSyncRequest(
        [&] {
            controller.changeSignalTables([&](Translator& translator) {
                for (std::size_t k = 0; k < kSignals; ++k) {
                    translator.addSignal(names[k], kTypes[k % 5], static_cast<std::uint32_t>(kFirstAddress + k));
                }
                translator.addSignal("TIME_LO", "Integer", kTimeAddress);
                // The registers through which the read list is programmed.
                translator.addSignal("READ_BACK_CFG", "Integer", 0x10);
                for (std::uint32_t slot = 0; slot < 15; ++slot) {
                    translator.addSignal("READ_BACK_ADDRESS_" + std::to_string(slot), "Integer", 0x20 + slot);
                }
            });
        },
        "signal tables");
    HILDeviceDataApplication application(controller);
    Counter counter;
    controller.addMultiSignalListener(&counter);
    const std::string path = folder.file("bench.oslog");
    application.startLogging();
    if (!application.configureLogBuffer(names, path)) {
        state.SkipWithError("log not opened");
        return;
    }
    application.configureStatusReadList(names);
    // The read list goes out on the write thread; wait for it (and for the application's listener hook).
    controller.runSyncRequest([] {}, "settle");
    if (application.getReadList() != names ||
        controller.getParser().getIdByte() != controller.getReadListId() * 16 + 15) {
        state.SkipWithError("read list not programmed");
        return;
    }
    // Built once: the framework calls this function several times while it sizes the run.
    static const Stream stream = makeStream(controller.getReadListId());
    if (stream.bytes[1] != controller.getParser().getIdByte()) {
        state.SkipWithError("the stream was made for another read list id");
        return;
    }
    std::uint64_t headerBytes = ostrel::oslog::COUNT_SIZE;
    for (const std::string& name : names) {
        headerBytes += name.size() + 1;
    }

    StreamController& streamController = controller.getStreamController();
    StreamFifo& fifo = streamController.getFifo();
    std::uint64_t bytes = 0;
    std::uint64_t records = 0;
    double userSeconds = 0.0;
    double systemSeconds = 0.0;
    for (auto _ : state) {
        const std::uint64_t before = counter.samples;
        std::chrono::steady_clock::duration parsing{};
        for (std::size_t pos = 0; pos < stream.bytes.size(); pos += kTransfer) {
            // The read thread's part: a transfer into the ring. Not timed.
            const std::size_t n = std::min(kTransfer, stream.bytes.size() - pos);
            fifo.append(stream.bytes.data() + pos, n);
            while (fifo.usage() != 0) {
                const auto [user0, system0] = threadTimes();
                const auto start = std::chrono::steady_clock::now();
                streamController.parseTask();
                parsing += std::chrono::steady_clock::now() - start;
                const auto [user1, system1] = threadTimes();
                userSeconds += user1 - user0;
                systemSeconds += system1 - system0;
            }
        }
        state.SetIterationTime(std::chrono::duration<double>(parsing).count());
        bytes += stream.bytes.size();
        records += stream.frames;

        const std::uint64_t got = counter.samples - before;
        application.stopLogging();
        std::string fault;
        if (got != stream.frames) {
            fault = "decoded " + std::to_string(got) + " samples, expected " + std::to_string(stream.frames);
        } else {
            fault = checkLog(path, headerBytes, stream);
        }
        if (!fault.empty()) {
            state.SkipWithError(fault.c_str());
            break;
        }
        // A fresh file and a fresh run for the next pass; the read list stays as it is.
        controller.getSignalReader().restartTime();
        application.startLogging();
        if (!application.configureLogBuffer(names, path)) {
            state.SkipWithError("log not reopened");
            break;
        }
    }
    application.stopLogging();
    state.SetBytesProcessed(static_cast<std::int64_t>(bytes));
    state.SetItemsProcessed(static_cast<std::int64_t>(records));
    // How the thread's time divides between this process and the kernel (mostly the log file's writes).
    state.counters["system_%"] = 100.0 * systemSeconds / std::max(1e-9, userSeconds + systemSeconds);
    state.counters["log_MB/s"] = benchmark::Counter(
        static_cast<double>(records * ostrel::oslog::recordSize(kSignals)) / 1e6, benchmark::Counter::kIsRate);
}

} // namespace

BENCHMARK(BM_ParseThreadRecording)->Unit(benchmark::kMillisecond)->MinTime(3.0)->UseManualTime();
