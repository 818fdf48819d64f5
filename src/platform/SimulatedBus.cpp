/*
 * Keeps a list of simulated bridges and offers them through the driver interface. Opening by
 * serial number issues a numeric handle and maps it to its bridge; later calls look the handle up
 * and forward to that bridge, which checks it once more. The bus mutex guards the list, the handle
 * map and the enumeration faults. Where both locks are needed, the bus's is taken before the
 * bridge's, while forwarded calls release it first, so a waiting read on one bridge does not block
 * the others.
 */
#include "platform/SimulatedBus.h"

#include "core/Logger.h"
#include "platform/SimulatedImageUnit.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace ostrel::platform {

namespace {
// More than any bus carries; keeps a mistyped variable from building millions of bridges.
constexpr std::size_t kMaxSimulatedUnits = 64;
} // namespace

SimulatedBus::SimulatedBus()
    : unitFactory_([](const std::string& serial) { return std::make_unique<SimulatedUnit>(serial); }) {}

SimulatedBus::~SimulatedBus() = default;

std::string SimulatedBus::simulatedSerialNumber(std::size_t index) {
    char text[32];
    // Pads to five digits, so 7 gives "SIM00007"; larger numbers grow wider and still fit the
    // buffer.
    std::snprintf(text, sizeof(text), "SIM%05zu", index);
    return text;
}

// Returns 0 when the variable is unset, empty or not entirely a plain decimal number, and cuts
// larger values down, so "100" gives 64.
std::size_t SimulatedBus::unitsFromEnvironment() {
    const char* value = std::getenv("OSTREL_SIMULATED_UNITS");
    if (value == nullptr || *value == '\0') {
        return 0;
    }
    std::size_t count = 0;
    const char* end = value + std::strlen(value);
    const auto [ptr, ec] = std::from_chars(value, end, count);
    // Comparing ptr with end rejects trailing text such as "4x", which from_chars would accept as
    // 4. A leading space or sign and a number too large for size_t are reported through ec.
    if (ec != std::errc() || ptr != end) {
        ostrel::log << ostrel::WARNING << "OSTREL_SIMULATED_UNITS is not a number: " << value << std::endl;
        return 0;
    }
    if (count > kMaxSimulatedUnits) {
        ostrel::log << ostrel::WARNING << "OSTREL_SIMULATED_UNITS limited to " << kMaxSimulatedUnits << std::endl;
        count = kMaxSimulatedUnits;
    }
    return count;
}

// The bus is built and filled on the first call, and call_once makes threads arriving meanwhile
// wait until its bridges are there. The environment is therefore read once, and later changes to
// it have no effect.
SimulatedBus& SimulatedBus::defaultBus() {
    static SimulatedBus bus;
    static std::once_flag populated;
    std::call_once(populated, [] {
        // The studio's units boot images and run in real time.
        bus.setUnitFactory([](const std::string& serial) { return std::make_unique<SimulatedImageUnit>(serial); });
        // Has to follow setUnitFactory, since each unit is made at the moment its bridge is added.
        bus.addNumberedBridges(unitsFromEnvironment());
    });
    return bus;
}

void SimulatedBus::setUnitFactory(UnitFactory factory) {
    std::lock_guard<std::mutex> guard(mutex_);
    unitFactory_ = std::move(factory);
}

// Copies the factory and runs it without the lock, so a slow factory does not block the bus and
// one that calls back into the bus does not deadlock.
SimulatedBridge& SimulatedBus::addBridge(const std::string& serialNumber) {
    UnitFactory factory;
    {
        std::lock_guard<std::mutex> guard(mutex_);
        if (SimulatedBridge* existing = findLocked(serialNumber)) {
            return *existing;
        }
        factory = unitFactory_;
    }
    // Another thread may have added the same serial number in the meantime. The overload looks
    // again under its own lock, and then the unit just made is discarded and the existing bridge
    // returned.
    return addBridge(serialNumber, factory(serialNumber));
}

SimulatedBridge& SimulatedBus::addBridge(const std::string& serialNumber, std::unique_ptr<SimulatedUnit> unit) {
    std::lock_guard<std::mutex> guard(mutex_);
    if (SimulatedBridge* existing = findLocked(serialNumber)) {
        return *existing;
    }
    // A null unit, given by the caller or returned by the factory, is replaced by a plain one,
    // because the bridge uses its unit without checking.
    if (!unit) {
        unit = std::make_unique<SimulatedUnit>(serialNumber);
    }
    // Holding bridges by unique_ptr keeps their addresses stable when the vector grows. The
    // references handed out and the pointers in handles_ depend on that, and on bridges not being
    // removed.
    bridges_.push_back(std::make_unique<SimulatedBridge>(serialNumber, std::move(unit)));
    return *bridges_.back();
}

void SimulatedBus::addNumberedBridges(std::size_t count) {
    for (std::size_t i = 1; i <= count; ++i) {
        // Numbers already on the bus are left alone, so calling with 2 and then 3 adds one more
        // bridge.
        addBridge(simulatedSerialNumber(i));
    }
}

SimulatedBridge* SimulatedBus::bridge(const std::string& serialNumber) {
    std::lock_guard<std::mutex> guard(mutex_);
    return findLocked(serialNumber);
}

SimulatedBridge* SimulatedBus::findLocked(const std::string& serialNumber) const {
    for (const auto& b : bridges_) {
        if (b->serialNumber() == serialNumber) {
            return b.get();
        }
    }
    return nullptr;
}

// False means that the serial number is unknown; a bridge already unplugged still gives true. The
// entry in handles_ stays, so calls with the old handle reach the bridge and get
// DeviceNotConnected until closeBridge removes it.
bool SimulatedBus::unplug(const std::string& serialNumber) {
    SimulatedBridge* b = bridge(serialNumber);
    if (b == nullptr) {
        return false;
    }
    b->setPlugged(false);
    return true;
}

bool SimulatedBus::replug(const std::string& serialNumber) {
    SimulatedBridge* b = bridge(serialNumber);
    if (b == nullptr) {
        return false;
    }
    b->setPlugged(true);
    return true;
}

void SimulatedBus::failNextCounts(int count, DriverStatus status) {
    std::lock_guard<std::mutex> guard(mutex_);
    failCounts_ = count;
    failCountStatus_ = status;
}

void SimulatedBus::failNextDescriptions(int count, DriverStatus status) {
    std::lock_guard<std::mutex> guard(mutex_);
    failDescriptions_ = count;
    failDescriptionStatus_ = status;
}

DriverStatus SimulatedBus::countBridges(std::uint32_t& count) {
    std::lock_guard<std::mutex> guard(mutex_);
    // An injected failure leaves the caller's count untouched.
    if (failCounts_ > 0) {
        --failCounts_;
        return failCountStatus_;
    }
    count = static_cast<std::uint32_t>(
        std::count_if(bridges_.begin(), bridges_.end(), [](const auto& b) { return b->isPlugged(); }));
    return DriverStatus::Ok;
}

// On entry count is the capacity of records, on success the number filled. A capacity of 0 is
// accepted with a null pointer and gives 0.
DriverStatus SimulatedBus::describeBridges(BridgeInfo* records, std::uint32_t& count) {
    std::lock_guard<std::mutex> guard(mutex_);
    if (failDescriptions_ > 0) {
        --failDescriptions_;
        return failDescriptionStatus_;
    }
    if (records == nullptr && count != 0) {
        return DriverStatus::InvalidArgument;
    }
    std::uint32_t filled = 0;
    for (const auto& b : bridges_) {
        if (filled >= count) {
            break;
        }
        if (!b->isPlugged()) {
            continue;
        }
        BridgeInfo& info = records[filled];
        info = BridgeInfo{};
        info.type = 601;
        // Numbered by position among the plugged bridges: with the second of three unplugged, the
        // third gets id 1 and location 2. Both can change from one listing to the next.
        info.id = filled;
        info.location = filled + 1;
        info.flags = b->isOpen() ? kBridgeOpened : 0;
        // The field holds 16 bytes; a longer serial number fills it without a terminating NUL.
        const std::string& serial = b->serialNumber();
        std::memcpy(info.serialNumber, serial.data(), std::min(serial.size(), sizeof(info.serialNumber)));
        std::snprintf(info.description, sizeof(info.description), "Simulated unit");
        ++filled;
    }
    count = filled;
    return DriverStatus::Ok;
}

DriverStatus SimulatedBus::openBySerial(const std::string& serialNumber, BridgeHandle& handle) {
    std::lock_guard<std::mutex> guard(mutex_);
    SimulatedBridge* b = findLocked(serialNumber);
    if (b == nullptr) {
        return DriverStatus::DeviceNotFound;
    }
    // The number is used up only when the bridge accepts it, so a refused opening leaves
    // nextHandle_ and the caller's handle as they were. Issued numbers are not given out again,
    // which lets a stale handle be told from a new one.
    const BridgeHandle candidate{nextHandle_};
    const DriverStatus status = b->open(candidate);
    if (status == DriverStatus::Ok) {
        ++nextHandle_;
        handles_[static_cast<std::uint64_t>(candidate)] = b;
        handle = candidate;
    }
    return status;
}

// The pointer stays usable after the lock is released because bridges live as long as the bus.
SimulatedBridge* SimulatedBus::resolve(BridgeHandle handle) const {
    std::lock_guard<std::mutex> guard(mutex_);
    const auto it = handles_.find(static_cast<std::uint64_t>(handle));
    return it == handles_.end() ? nullptr : it->second;
}

DriverStatus SimulatedBus::closeBridge(BridgeHandle handle) {
    SimulatedBridge* b = nullptr;
    {
        std::lock_guard<std::mutex> guard(mutex_);
        const auto it = handles_.find(static_cast<std::uint64_t>(handle));
        if (it == handles_.end()) {
            return DriverStatus::InvalidHandle;
        }
        b = it->second;
        // Forgotten before the bridge is called, so a second close gets InvalidHandle. If handle 1
        // was lost to an unplug and the bridge reopened as 2, closing 1 removes its entry and
        // leaves the new opening alone.
        handles_.erase(it);
    }
    return b->close(handle);
}

DriverStatus SimulatedBus::configureGpio(BridgeHandle handle, std::uint32_t mask, std::uint32_t direction) {
    SimulatedBridge* b = resolve(handle);
    // The forwarding calls pass the handle on because being in the map does not make it current:
    // an unknown handle fails here, one outlived by an unplug fails in the bridge.
    return b == nullptr ? DriverStatus::InvalidHandle : b->configureGpio(handle, mask, direction);
}

DriverStatus SimulatedBus::setGpio(BridgeHandle handle, std::uint32_t mask, std::uint32_t levels) {
    SimulatedBridge* b = resolve(handle);
    return b == nullptr ? DriverStatus::InvalidHandle : b->setGpio(handle, mask, levels);
}

DriverStatus SimulatedBus::setPipeTimeout(BridgeHandle handle, std::uint8_t pipe, std::uint32_t timeoutMs) {
    SimulatedBridge* b = resolve(handle);
    return b == nullptr ? DriverStatus::InvalidHandle : b->setPipeTimeout(handle, pipe, timeoutMs);
}

DriverStatus SimulatedBus::prepareOverlapped(BridgeHandle handle, OverlappedRead& record) {
    SimulatedBridge* b = resolve(handle);
    return b == nullptr ? DriverStatus::InvalidHandle : b->prepareOverlapped(handle, record);
}

DriverStatus SimulatedBus::startRead(BridgeHandle handle, std::uint8_t pipe, std::uint8_t* buffer, std::uint32_t size,
                                     std::uint32_t* transferred, OverlappedRead& record) {
    SimulatedBridge* b = resolve(handle);
    return b == nullptr ? DriverStatus::InvalidHandle : b->startRead(handle, pipe, buffer, size, transferred, record);
}

DriverStatus SimulatedBus::pollRead(BridgeHandle handle, OverlappedRead& record, std::uint32_t& transferred,
                                    bool wait) {
    SimulatedBridge* b = resolve(handle);
    // May block for up to five seconds with wait set; resolve has released the bus lock by then.
    return b == nullptr ? DriverStatus::InvalidHandle : b->pollRead(handle, record, transferred, wait);
}

DriverStatus SimulatedBus::writeToPipe(BridgeHandle handle, std::uint8_t pipe, const std::uint8_t* data,
                                       std::uint32_t size, std::uint32_t& written, std::uint32_t /*timeoutMs*/) {
    // Cleared here as well, because an unknown handle returns without reaching the bridge. The
    // time-out is ignored, as the bridge takes the bytes within the call.
    written = 0;
    SimulatedBridge* b = resolve(handle);
    return b == nullptr ? DriverStatus::InvalidHandle : b->writeToPipe(handle, pipe, data, size, written);
}

DriverStatus SimulatedBus::abortPipe(BridgeHandle handle, std::uint8_t pipe) {
    SimulatedBridge* b = resolve(handle);
    return b == nullptr ? DriverStatus::InvalidHandle : b->abortPipe(handle, pipe);
}

DriverStatus SimulatedBus::flushPipe(BridgeHandle handle, std::uint8_t pipe) {
    SimulatedBridge* b = resolve(handle);
    return b == nullptr ? DriverStatus::InvalidHandle : b->flushPipe(handle, pipe);
}

} // namespace ostrel::platform
