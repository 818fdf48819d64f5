// What a unit's host stack costs while nothing happens, and what it still carries when the unit runs. The whole stack
// runs as in the studio: the controller with its three threads, the boot loader and the FT601 transport over the
// simulated bus, with a real-time simulated unit behind it.
//
// Idle cases hold the stack for 10 s of wall time and report the process's CPU time over it as a share of one core
// ("cpu_pct"), for a unit that was never booted and for a booted unit that does not run; each checks that the unit
// stayed in the state it was put in. The stream case runs the unit at its fastest read list for 3 s and reports the
// samples delivered per second ("samples_per_s") and the CPU they took; it checks that every sample arrived in order
// with whole sample periods between them.
#include <benchmark/benchmark.h>

#include "core/Logger.h"
#include "core/files/FileWriting.h"
#include "device/controller/HIL1Bootloader.h"
#include "device/controller/HILDeviceController.h"
#include "device/signals/SignalReadListeners.h"
#include "device/signals/Translator.h"
#include "device/transport/FT601Device.h"
#include "platform/DeviceImage.h"
#include "platform/SimulatedBus.h"
#include "platform/SimulatedImageUnit.h"

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using namespace std::chrono_literals;

constexpr std::uint32_t kGlobalControl = 0x01;
constexpr std::uint32_t kTimingControl = 0x02;
constexpr std::uint32_t kReadBackConfig = 0x03;
constexpr std::uint32_t kTimeLow = 0x04;
constexpr std::uint32_t kReadBackAddress0 = 0x10;
constexpr std::uint32_t kRamp = 0x100;
constexpr const char* kSerial = "SIM00001";

ostrel::DeviceImage image() {
    using ostrel::ControlRole;
    using ostrel::ImageSignal;
    ostrel::DeviceImage design;
    design.signals.push_back(ImageSignal::control(kGlobalControl, ControlRole::GlobalControl));
    design.signals.push_back(ImageSignal::control(kTimingControl, ControlRole::TimingControl));
    design.signals.push_back(ImageSignal::control(kReadBackConfig, ControlRole::ReadBackConfig));
    design.signals.push_back(ImageSignal::control(kTimeLow, ControlRole::TimeLow));
    for (std::uint32_t slot = 0; slot < ostrel::readBackSlots; ++slot) {
        design.signals.push_back(ImageSignal::control(
            kReadBackAddress0 + slot,
            static_cast<ControlRole>(static_cast<std::uint32_t>(ControlRole::ReadBackAddress0) + slot)));
    }
    design.signals.push_back(ImageSignal::ramp(kRamp, 0, 100000, 100000));
    return design;
}

void fillTables(Translator& translator) {
    translator.addSignal("GLB_CTRL", "Integer", kGlobalControl);
    translator.addSignal("TIMING_CTRL", "Integer", kTimingControl);
    translator.addSignal("READ_BACK_CFG", "Integer", kReadBackConfig);
    translator.addSignal("TIME_LO", "Integer", kTimeLow);
    translator.addSignal("Ramp", "Integer", kRamp);
    for (std::uint32_t slot = 0; slot < ostrel::readBackSlots; ++slot) {
        translator.addSignal("READ_BACK_ADDRESS_" + std::to_string(slot), "Integer", kReadBackAddress0 + slot);
    }
}

double processCpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

bool waitFor(const std::function<bool()>& condition, std::chrono::milliseconds timeout = 10s) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline) {
            return false;
        }
        std::this_thread::sleep_for(10ms);
    }
    return true;
}

// Counts the samples of a run and checks that each follows the last by whole sample periods.
class SampleCounter : public MultiSignalReadListener {
public:
    explicit SampleCounter(double period) : period(period) {}
    void multiSignalRead(const TimedMultiSignalSample& sample) override {
        if (count.load() != 0) {
            const double steps = (sample.time - last) / period;
            if (steps < 0.5 || std::fabs(steps - std::round(steps)) > 1e-3) {
                ++faults;
            }
        }
        last = sample.time;
        ++count;
    }
    bool acceptsBatches() override { return true; }

    std::atomic<std::uint64_t> count{0};
    std::atomic<std::uint64_t> faults{0};

private:
    double period;
    double last = 0.0;
};

// One unit on its own bus with the studio's host stack on top.
class Stack {
public:
    Stack() {
        ostrel::log.setThreshold(ostrel::ERROR);
        auto unitOwner = std::make_unique<ostrel::platform::SimulatedImageUnit>(kSerial);
        bus.addBridge(kSerial, std::move(unitOwner));
        folder = std::filesystem::temp_directory_path() / ("ostrel-bench-idle-" + std::to_string(::getpid()));
        std::filesystem::create_directories(folder);
        imagePath = (folder / "Ostrel.bin").string();
        const std::vector<std::uint8_t> bytes = image().encode();
        if (const WriteResult written =
                ostrel::file_writing::writeFile(imagePath, std::string(bytes.begin(), bytes.end()));
            !written.ok()) {
            throw std::runtime_error("The image could not be written: " + written.reason());
        }
        auto device = std::make_unique<FT601Device>(kSerial, d3xxMutex, bus);
        auto bootLoader = std::make_unique<HIL1Bootloader>(device.get());
        controller = std::make_unique<HILDeviceController>(std::move(device), std::move(bootLoader), kSerial);
    }
    ~Stack() {
        controller.reset();
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    }

    bool boot() {
        controller->runSyncRequest([this] { controller->changeSignalTables(fillTables); }, "tables");
        controller->runSyncRequest([this] { controller->bootImage(imagePath); }, "boot");
        return waitFor([this] { return controller->getDeviceState().state == 2; });
    }

    ostrel::platform::SimulatedBus bus;
    std::mutex d3xxMutex;
    std::filesystem::path folder;
    std::string imagePath;
    std::unique_ptr<HILDeviceController> controller;
};

// Holds the stack as it is for the wall time and reports the CPU it took; fails when the unit's state moved.
void holdIdle(benchmark::State& state, Stack& stack, int expectedState) {
    for (auto _ : state) {
        const auto wallStart = std::chrono::steady_clock::now();
        const double cpuStart = processCpuSeconds();
        std::this_thread::sleep_for(10s);
        const double cpu = processCpuSeconds() - cpuStart;
        const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - wallStart).count();
        state.SetIterationTime(wall);
        state.counters["cpu_pct"] = 100.0 * cpu / wall;
        if (stack.controller->getDeviceState().state != expectedState) {
            state.SkipWithError("the unit left the state it was put in");
        }
    }
}

void BM_IdleUnbootedUnit(benchmark::State& state) {
    Stack stack;
    holdIdle(state, stack, 0);
}

void BM_IdleBootedUnitThatDoesNotRun(benchmark::State& state) {
    Stack stack;
    if (!stack.boot()) {
        state.SkipWithError("the unit did not boot");
        return;
    }
    holdIdle(state, stack, 2);
}

void BM_StreamingUnit(benchmark::State& state) {
    Stack stack;
    if (!stack.boot()) {
        state.SkipWithError("the unit did not boot");
        return;
    }
    const auto decimation = static_cast<std::uint16_t>(state.range(0));
    const double period = 1e-7 * static_cast<double>(1U << decimation); // every 2^decimation x 100 ns
    SampleCounter counter(period);
    stack.controller->addMultiSignalListener(&counter);
    HILDeviceController::ReadListConfiguration list;
    list.signals = {"Ramp"};
    list.decimation = decimation;
    list.withTime = true;
    stack.controller->runSyncRequest([&] { stack.controller->setReadList(list); }, "read list");
    stack.controller->runSyncRequest([&] { stack.controller->startRun(); }, "run");
    if (!waitFor([&] { return counter.count.load() > 0; })) {
        state.SkipWithError("no sample arrived");
    }
    for (auto _ : state) {
        const std::uint64_t before = counter.count.load();
        const auto wallStart = std::chrono::steady_clock::now();
        const double cpuStart = processCpuSeconds();
        std::this_thread::sleep_for(3s);
        const double cpu = processCpuSeconds() - cpuStart;
        const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - wallStart).count();
        state.SetIterationTime(wall);
        state.counters["samples_per_s"] = static_cast<double>(counter.count.load() - before) / wall;
        state.counters["cpu_pct"] = 100.0 * cpu / wall;
    }
    stack.controller->runSyncRequest([&] { stack.controller->stopRun(); }, "stop");
    stack.controller->removeMultiSignalListener(&counter);
    if (counter.faults.load() != 0) {
        state.SkipWithError("samples out of step with the sample period");
    }
}

} // namespace

BENCHMARK(BM_IdleUnbootedUnit)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);
BENCHMARK(BM_IdleBootedUnitThatDoesNotRun)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);
// Decimation 0 asks for 10 M samples/s (the unit sends at most one frame per microsecond of wall time), 7 for 78 k/s,
// 14 for 610/s.
BENCHMARK(BM_StreamingUnit)->Arg(0)->Arg(7)->Arg(14)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);
