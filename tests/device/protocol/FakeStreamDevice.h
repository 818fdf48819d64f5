/*
 * Plays the far end of a stream for the protocol tests. What the code writes collects in public
 * fields that a test reads or clears, and what it reads comes from chunks the test has queued, one
 * chunk per read and size 0 once none are left.
 */
#pragma once

#include "device/transport/DuplexStreamDevice.h"

#include <cstdint>
#include <deque>
#include <vector>

namespace ostrel_test {

// A stream device that records what is written, accepts a chosen number of bytes per write, and delivers queued
// chunks on read.
class FakeStreamDevice : public DuplexStreamDevice {
public:
    FakeStreamDevice() { buffer.data.resize(0x40004); }
    ~FakeStreamDevice() = default;

    unsigned long write(std::vector<std::uint8_t> bytes) override {
        writeSizes.push_back(bytes.size());
        // The limit holds for each write until the test changes it; the default is the largest
        // size, so writes are accepted whole.
        const std::size_t n = acceptLimit < bytes.size() ? acceptLimit : bytes.size();
        written.insert(written.end(), bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(n));
        return n;
    }
    StreamReadBuffer& read() override {
        buffer.size = 0;
        if (!chunks.empty()) {
            const std::vector<std::uint8_t>& chunk = chunks.front();
            // Copies into storage sized once in the constructor, so a chunk may hold at most
            // 0x40004 bytes.
            std::copy(chunk.begin(), chunk.end(), buffer.data.begin());
            buffer.size = chunk.size();
            chunks.pop_front();
        }
        return buffer;
    }
    void close() override {}

    std::vector<std::uint8_t> written;
    std::vector<std::size_t> writeSizes;
    std::size_t acceptLimit = static_cast<std::size_t>(-1);
    std::deque<std::vector<std::uint8_t>> chunks;
    StreamReadBuffer buffer;
};

} // namespace ostrel_test
