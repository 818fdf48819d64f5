#pragma once

#include "platform/Ft60xDriver.h"
#include "platform/SimulatedBridge.h"

#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

namespace ostrel::platform {

// A USB bus of simulated FT60x bridges, each wired to a simulated unit; the driver layer's stand-in for the machine.
// Bridges are listed in the order they were added; an unplugged bridge is not listed, and its open handle stops
// working until it is plugged again and reopened. Bridges live as long as the bus, so handles never dangle.
class SimulatedBus : public Ft60xDriver {
public:
    using UnitFactory = std::function<std::unique_ptr<SimulatedUnit>(const std::string& serialNumber)>;

    SimulatedBus();
    ~SimulatedBus() override;

    // The serial number of the index-th bridge of OSTREL_SIMULATED_UNITS (1 gives "SIM00001").
    static std::string simulatedSerialNumber(std::size_t index);
    // The bus the studio uses, with OSTREL_SIMULATED_UNITS bridges on it (none when unset or not a number).
    static SimulatedBus& defaultBus();
    // How many bridges OSTREL_SIMULATED_UNITS asks for.
    static std::size_t unitsFromEnvironment();

    // Makes the units of bridges added from now on (default: a plain SimulatedUnit).
    void setUnitFactory(UnitFactory factory);
    // Adds a plugged bridge with a unit from the factory, or the given unit. A serial number already on the bus
    // returns the existing bridge.
    SimulatedBridge& addBridge(const std::string& serialNumber);
    SimulatedBridge& addBridge(const std::string& serialNumber, std::unique_ptr<SimulatedUnit> unit);
    // Adds bridges "SIM00001" ... up to the count.
    void addNumberedBridges(std::size_t count);
    SimulatedBridge* bridge(const std::string& serialNumber);

    bool unplug(const std::string& serialNumber);
    bool replug(const std::string& serialNumber);

    // Enumeration faults: the next counting or listing calls fail with the status.
    void failNextCounts(int count, DriverStatus status = DriverStatus::IoError);
    void failNextDescriptions(int count, DriverStatus status = DriverStatus::IoError);

    DriverStatus countBridges(std::uint32_t& count) override;
    DriverStatus describeBridges(BridgeInfo* records, std::uint32_t& count) override;
    DriverStatus openBySerial(const std::string& serialNumber, BridgeHandle& handle) override;
    DriverStatus closeBridge(BridgeHandle handle) override;
    DriverStatus configureGpio(BridgeHandle handle, std::uint32_t mask, std::uint32_t direction) override;
    DriverStatus setGpio(BridgeHandle handle, std::uint32_t mask, std::uint32_t levels) override;
    DriverStatus setPipeTimeout(BridgeHandle handle, std::uint8_t pipe, std::uint32_t timeoutMs) override;
    DriverStatus prepareOverlapped(BridgeHandle handle, OverlappedRead& record) override;
    DriverStatus startRead(BridgeHandle handle, std::uint8_t pipe, std::uint8_t* buffer, std::uint32_t size,
                           std::uint32_t* transferred, OverlappedRead& record) override;
    DriverStatus pollRead(BridgeHandle handle, OverlappedRead& record, std::uint32_t& transferred, bool wait) override;
    DriverStatus writeToPipe(BridgeHandle handle, std::uint8_t pipe, const std::uint8_t* data, std::uint32_t size,
                             std::uint32_t& written, std::uint32_t timeoutMs) override;
    DriverStatus abortPipe(BridgeHandle handle, std::uint8_t pipe) override;
    DriverStatus flushPipe(BridgeHandle handle, std::uint8_t pipe) override;

private:
    SimulatedBridge* findLocked(const std::string& serialNumber) const;
    SimulatedBridge* resolve(BridgeHandle handle) const;

    mutable std::mutex mutex_;
    UnitFactory unitFactory_;
    std::vector<std::unique_ptr<SimulatedBridge>> bridges_;
    std::unordered_map<std::uint64_t, SimulatedBridge*> handles_;
    std::uint64_t nextHandle_ = 1;
    int failCounts_ = 0;
    DriverStatus failCountStatus_ = DriverStatus::IoError;
    int failDescriptions_ = 0;
    DriverStatus failDescriptionStatus_ = DriverStatus::IoError;
};

} // namespace ostrel::platform
