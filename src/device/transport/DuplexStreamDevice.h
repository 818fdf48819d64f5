#pragma once

#include "device/transport/StreamReadBuffer.h"

#include <cstdint>
#include <vector>

// A unit as a duplex byte stream: queue bytes out, read bytes in, close.
class DuplexStreamDevice {
public:
    // Sends the bytes; returns how many the link accepted (0 on failure).
    virtual unsigned long write(std::vector<std::uint8_t> bytes) = 0;
    // The bytes of the next completed transfer, or size 0. May wait for one, at most the link's read time-out, so
    // that a reader with nothing to do sleeps; close() ends such a wait. Valid until the next read.
    virtual StreamReadBuffer& read() = 0;
    virtual void close() = 0;
    // True once the link can no longer deliver input (a read that cannot be re-armed, a bridge that is gone); the
    // owner should then treat the unit as lost rather than wait for more bytes.
    virtual bool linkBroken() const { return false; }

protected:
    // Owners hold the device through the bootable interface, which has the virtual destructor.
    ~DuplexStreamDevice() = default;
};
