#pragma once

#include <cstdint>
#include <string>

namespace ostrel::platform {

// Result of every driver call. Success is 0; a read that has ended by its pipe time-out is 19; a read that has been
// queued and is outstanding is 24. The other values are ours.
enum class DriverStatus : std::uint32_t {
    Ok = 0,
    InvalidHandle = 1,
    DeviceNotFound = 2,
    DeviceNotOpened = 3,
    IoError = 4,
    InvalidArgument = 5,
    DeviceBusy = 6,
    DeviceNotConnected = 7,
    IoIncomplete = 8,
    OtherError = 9,
    Timeout = 19,
    IoPending = 24,
};

constexpr std::uint32_t statusCode(DriverStatus status) {
    return static_cast<std::uint32_t>(status);
}

// An open bridge. Null while nothing is open.
enum class BridgeHandle : std::uint64_t { Null = 0 };

// Pipes of the bridge as the transport uses them.
constexpr std::uint8_t kReadPipe = 0;
constexpr std::uint8_t kWritePipe = 2;

// Bookkeeping of one asynchronous read, prepared by the driver before its first use. Its content belongs to the
// driver; the caller only keeps the record alive while reads on it are outstanding.
struct OverlappedRead {
    std::uint64_t token = 0;
};

// Flag of a list entry: the bridge is open (by this process or another).
constexpr std::uint32_t kBridgeOpened = 1;

// One entry of the bridge list. The serial number field holds up to 16 bytes and is not necessarily NUL-terminated.
struct BridgeInfo {
    std::uint32_t flags = 0;
    std::uint32_t type = 0;
    std::uint32_t id = 0;
    std::uint32_t location = 0;
    char serialNumber[16] = {};
    char description[32] = {};
};

// The serial number of a list entry, read with a bound of 16 bytes whatever the entry holds.
std::string bridgeSerialNumber(const BridgeInfo& info);

// The calls the studio makes on FT60x USB bridges. One implementation talks to real hardware; the one built here is
// the simulated bus. Every call may be made from any thread; the caller serialises calls on one handle.
class Ft60xDriver {
public:
    virtual ~Ft60xDriver() = default;

    // Enumeration in two steps: how many bridges are attached now, then their list (count entries of zeroed
    // records; count is updated to the number filled).
    virtual DriverStatus countBridges(std::uint32_t& count) = 0;
    virtual DriverStatus describeBridges(BridgeInfo* records, std::uint32_t& count) = 0;

    // Opens the bridge with that serial number; the handle is set only on success.
    virtual DriverStatus openBySerial(const std::string& serialNumber, BridgeHandle& handle) = 0;
    virtual DriverStatus closeBridge(BridgeHandle handle) = 0;

    // General-purpose outputs: direction bits (1 = output) for the masked pins, then their levels.
    virtual DriverStatus configureGpio(BridgeHandle handle, std::uint32_t mask, std::uint32_t direction) = 0;
    virtual DriverStatus setGpio(BridgeHandle handle, std::uint32_t mask, std::uint32_t levels) = 0;

    virtual DriverStatus setPipeTimeout(BridgeHandle handle, std::uint8_t pipe, std::uint32_t timeoutMs) = 0;

    // Asynchronous reads. startRead queues a read into the buffer (IoPending when queued); the buffer, the length and
    // the record must stay valid until the read has ended or the bridge is closed. pollRead reports Ok or Timeout
    // with the byte count once the read has ended, IoIncomplete while it is still outstanding. With wait, it blocks
    // until the read ends (at the latest by the read pipe's time-out); such a waiting poll may run while other calls
    // are made on the same handle, and closing the handle ends it.
    virtual DriverStatus prepareOverlapped(BridgeHandle handle, OverlappedRead& record) = 0;
    virtual DriverStatus startRead(BridgeHandle handle, std::uint8_t pipe, std::uint8_t* buffer, std::uint32_t size,
                                   std::uint32_t* transferred, OverlappedRead& record) = 0;
    virtual DriverStatus pollRead(BridgeHandle handle, OverlappedRead& record, std::uint32_t& transferred,
                                  bool wait) = 0;

    // Blocking write of up to size bytes; written holds how many the bridge accepted.
    virtual DriverStatus writeToPipe(BridgeHandle handle, std::uint8_t pipe, const std::uint8_t* data,
                                     std::uint32_t size, std::uint32_t& written, std::uint32_t timeoutMs) = 0;

    // Discard what is pending on a pipe.
    virtual DriverStatus abortPipe(BridgeHandle handle, std::uint8_t pipe) = 0;
    virtual DriverStatus flushPipe(BridgeHandle handle, std::uint8_t pipe) = 0;
};

// The driver the studio uses: the default simulated bus (see SimulatedBus::defaultBus).
Ft60xDriver& defaultFt60xDriver();

} // namespace ostrel::platform
