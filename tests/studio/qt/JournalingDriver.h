/*
 * Wraps a simulated bus behind the driver interface, so that a test can read afterwards in what
 * order bridges were counted, opened and closed. Calls go on to the wrapped bus with their
 * arguments unchanged, and its status comes back as it is. Closing names a bridge only by its
 * handle, so a successful open stores the serial number under that handle for the close to look
 * up.
 */
#pragma once

#include <map>
#include <mutex>
#include <string>

#include "platform/SimulatedBus.h"
#include "support/RecordingUIBuilder.h"

namespace builder_test {

// The simulated bus, noting in the journal each listing of the bus ("list") and each bridge opened or closed ("open"
// or "close" and its serial number): a unit closes its bridge when it is destroyed.
class JournalingDriver : public ostrel::platform::Ft60xDriver {
public:
    using DriverStatus = ostrel::platform::DriverStatus;
    using BridgeHandle = ostrel::platform::BridgeHandle;

    // The bus is held by reference and must outlive this driver.
    JournalingDriver(ostrel::platform::SimulatedBus& bus, ostrel_test::Journal journal)
        : bus(bus), journal(std::move(journal)) {}

    DriverStatus countBridges(std::uint32_t& count) override {
        // Noted before the bus is asked, so a count that fails is in the journal too.
        journal->add("list");
        return bus.countBridges(count);
    }
    DriverStatus describeBridges(ostrel::platform::BridgeInfo* records, std::uint32_t& count) override {
        // Leaves no note: a count followed by a describe gives a single "list".
        return bus.describeBridges(records, count);
    }
    DriverStatus openBySerial(const std::string& serialNumber, BridgeHandle& handle) override {
        const DriverStatus status = bus.openBySerial(serialNumber, handle);
        // The handle is used as a key only after a successful open; a failed one changes neither
        // the map nor the journal.
        if (status == DriverStatus::Ok) {
            {
                std::lock_guard<std::mutex> hold(mutex);
                serials[handle] = serialNumber;
            }
            journal->add("open " + serialNumber);
        }
        return status;
    }
    DriverStatus closeBridge(BridgeHandle handle) override {
        std::string serial;
        {
            std::lock_guard<std::mutex> hold(mutex);
            serial = serials[handle];
        }
        // Lookup and note both come before the bus closes the bridge, so the entry stands whatever
        // status the bus returns. A bridge opened as "SIM00001" gives "close SIM00001"; a handle
        // never stored gives "close " with nothing after it.
        journal->add("close " + serial);
        return bus.closeBridge(handle);
    }
    DriverStatus configureGpio(BridgeHandle handle, std::uint32_t mask, std::uint32_t direction) override {
        return bus.configureGpio(handle, mask, direction);
    }
    DriverStatus setGpio(BridgeHandle handle, std::uint32_t mask, std::uint32_t levels) override {
        return bus.setGpio(handle, mask, levels);
    }
    DriverStatus setPipeTimeout(BridgeHandle handle, std::uint8_t pipe, std::uint32_t timeoutMs) override {
        return bus.setPipeTimeout(handle, pipe, timeoutMs);
    }
    DriverStatus prepareOverlapped(BridgeHandle handle, ostrel::platform::OverlappedRead& record) override {
        return bus.prepareOverlapped(handle, record);
    }
    DriverStatus startRead(BridgeHandle handle, std::uint8_t pipe, std::uint8_t* buffer, std::uint32_t size,
                           std::uint32_t* transferred, ostrel::platform::OverlappedRead& record) override {
        return bus.startRead(handle, pipe, buffer, size, transferred, record);
    }
    DriverStatus pollRead(BridgeHandle handle, ostrel::platform::OverlappedRead& record, std::uint32_t& transferred,
                          bool wait) override {
        return bus.pollRead(handle, record, transferred, wait);
    }
    DriverStatus writeToPipe(BridgeHandle handle, std::uint8_t pipe, const std::uint8_t* data, std::uint32_t size,
                             std::uint32_t& written, std::uint32_t timeoutMs) override {
        return bus.writeToPipe(handle, pipe, data, size, written, timeoutMs);
    }
    DriverStatus abortPipe(BridgeHandle handle, std::uint8_t pipe) override { return bus.abortPipe(handle, pipe); }
    DriverStatus flushPipe(BridgeHandle handle, std::uint8_t pipe) override { return bus.flushPipe(handle, pipe); }

private:
    ostrel::platform::SimulatedBus& bus;
    ostrel_test::Journal journal;
    // Guards the map alone; it is released before the journal or the bus is called.
    std::mutex mutex;
    // Entries stay after a close; a later open that yields the same handle overwrites the serial
    // number.
    std::map<BridgeHandle, std::string> serials;
};

} // namespace builder_test
