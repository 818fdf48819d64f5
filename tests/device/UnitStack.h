#pragma once

#include "TestDesign.h"
#include "device/controller/HIL1Bootloader.h"
#include "device/controller/HILDeviceController.h"
#include "device/signals/SignalReadListeners.h"
#include "device/transport/FT601Device.h"
#include "device/transport/StreamController.h"
#include "platform/SimulatedBus.h"
#include "platform/SimulatedImageUnit.h"
#include "support/TempDir.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace ostrel_test {

// Collects the multi-signal samples a controller passes on (parse thread). Told sample by sample unless set to
// accept batches, which lets the whole chain from the parser on work in runs.
class SampleRecorder : public MultiSignalReadListener {
public:
    void multiSignalRead(const TimedMultiSignalSample& sample) override {
        std::lock_guard<std::mutex> guard(mutex);
        samples.push_back(sample);
    }
    bool acceptsBatches() override { return batches.load(); }
    void multiSignalReadBatch(const TimedMultiSignalBatch& batch) override {
        largestBatch.store(std::max(largestBatch.load(), batch.frames));
        MultiSignalReadListener::multiSignalReadBatch(batch);
    }
    std::atomic<bool> batches{false};
    std::atomic<std::size_t> largestBatch{0};

    std::vector<TimedMultiSignalSample> taken() {
        std::lock_guard<std::mutex> guard(mutex);
        return samples;
    }
    std::size_t count() {
        std::lock_guard<std::mutex> guard(mutex);
        return samples.size();
    }

private:
    std::mutex mutex;
    std::vector<TimedMultiSignalSample> samples;
};

// Waits for the condition; false once the bound has passed. The bound is generous: a boot or a stream under a
// sanitizer on a busy two-core machine takes many times what it takes alone.
inline bool waitFor(const std::function<bool()>& condition,
                    std::chrono::milliseconds timeout = std::chrono::milliseconds(30000)) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

// A run-time clock that moves only when the test moves it; the unit's threads read it.
struct HandRunClock {
    std::atomic<std::int64_t> nanoseconds{0};
    StopTimer::Now reader() {
        return [this] {
            return StopTimer::Clock::time_point{} + std::chrono::hours(1) +
                   std::chrono::nanoseconds(nanoseconds.load());
        };
    }
    void advance(std::chrono::nanoseconds step) { nanoseconds += step.count(); }
};

// A unit's whole host stack (controller, boot loader, FT601 transport) over a simulated bus with one stepped unit.
class UnitStack {
public:
    static constexpr const char* kSerial = "SIM00001";

    // The unit's run-time clock is the system clock unless runClock is given.
    explicit UnitStack(
        const std::vector<std::uint8_t>& imageBytes = testImage().encode(),
        ostrel::platform::SimulatedImageUnit::Clock clock = ostrel::platform::SimulatedImageUnit::Clock::Stepped,
        StopTimer::Now runClock = {}) {
        auto unitOwner = std::make_unique<ostrel::platform::SimulatedImageUnit>(kSerial, clock);
        unit = unitOwner.get();
        bridge = &bus.addBridge(kSerial, std::move(unitOwner));
        imagePath = (dir / "Ostrel.bin").string();
        ostrel_test::writeFile(imagePath, imageBytes);
        auto device = std::make_unique<FT601Device>(kSerial, d3xxMutex, bus);
        auto bootLoader = std::make_unique<HIL1Bootloader>(device.get());
        controller = std::make_unique<HILDeviceController>(std::move(device), std::move(bootLoader), kSerial, 1 << 24,
                                                           std::move(runClock));
        controller->addMultiSignalListener(&recorder);
    }

    ~UnitStack() { controller.reset(); }

    // Starts the boot and waits until the unit is ready; false when it never gets there.
    bool boot() {
        controller->runSyncRequest([this] { controller->bootImage(imagePath); }, "load project");
        return waitFor([this] { return controller->getDeviceState().state == 2; });
    }
    void loadTables() {
        controller->runSyncRequest([this] { controller->changeSignalTables(fillTranslator); }, "load tables");
    }
    bool bootAndLoad() {
        loadTables();
        return boot();
    }
    void sync(const std::function<void()>& function) { controller->runSyncRequest(function, "test"); }
    // Waits until the host has handled everything the unit sent so far: the read-back of a register write follows
    // it in the unit's stream, and the write counts as confirmed only once that read-back has been parsed. The
    // write stores the value the unit holds already, so it changes nothing.
    bool drain() {
        const std::uint32_t gain = unit->registerValue(kGain).value_or(0);
        sync([&] { controller->writeRawSignal("Gain", gain); });
        return waitFor([this] {
            bool confirmed = false;
            sync([&] { confirmed = controller->writeOperationsCompleted(); });
            return confirmed;
        });
    }
    // Waits until every queued frame has left the host and the unit has taken it.
    bool flush() {
        return waitFor([this] {
            bool empty = false;
            sync([&] { empty = controller->getStreamController().queuedBytes() == 0; });
            return empty;
        });
    }

    ostrel::platform::SimulatedBus bus;
    ostrel::platform::SimulatedBridge* bridge = nullptr;
    ostrel::platform::SimulatedImageUnit* unit = nullptr;
    std::mutex d3xxMutex;
    TempDir dir;
    std::string imagePath;
    SampleRecorder recorder;
    std::unique_ptr<HILDeviceController> controller;
};

} // namespace ostrel_test
