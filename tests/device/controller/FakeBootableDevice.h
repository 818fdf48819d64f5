/*
 * Stands in for the boot transport in the controller tests. The code under test drives the boot
 * line and writes; the test sets limits beforehand and afterwards reads copies of what was
 * recorded. One mutex guards the events, bytes, sizes and limits, so a test can look while a
 * controller thread writes.
 */
#pragma once

#include "device/transport/BootableDuplexStreamDevice.h"

#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <vector>

namespace ostrel_test {

// A bootable stream device that records the boot line and every write, and accepts a chosen number of bytes per
// write (a queue of limits, then everything). Safe to use from the controller's threads.
class FakeBootableDevice : public BootableDuplexStreamDevice {
public:
    FakeBootableDevice() { buffer.data.resize(0x40004); }

    void startBoot() override {
        std::lock_guard<std::mutex> guard(mutex);
        events.push_back("start");
    }
    void endBoot() override {
        std::lock_guard<std::mutex> guard(mutex);
        events.push_back("end");
    }
    unsigned long write(std::vector<std::uint8_t> bytes) override {
        std::lock_guard<std::mutex> guard(mutex);
        // The size is recorded as offered, before a limit cuts it: 4000 bytes under a limit of 100
        // show as 4000 in sizes() and 100 bytes in writtenBytes().
        writeSizes.push_back(bytes.size());
        std::size_t n = bytes.size();
        // Each write call uses up one limit. A limit of 0 accepts nothing, which is how a test
        // plays a failed write.
        if (!acceptLimits.empty()) {
            n = std::min<std::size_t>(n, acceptLimits.front());
            acceptLimits.pop_front();
        }
        written.insert(written.end(), bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(n));
        return n;
    }
    StreamReadBuffer& read() override {
        buffer.size = 0;
        return buffer;
    }
    void close() override {}

    std::vector<std::string> bootEvents() {
        std::lock_guard<std::mutex> guard(mutex);
        return events;
    }
    std::vector<std::uint8_t> writtenBytes() {
        std::lock_guard<std::mutex> guard(mutex);
        return written;
    }
    std::vector<std::size_t> sizes() {
        std::lock_guard<std::mutex> guard(mutex);
        return writeSizes;
    }
    // Replaces the limits not yet used; an empty queue means the next writes are accepted whole.
    void limitNextWrites(std::deque<std::size_t> limits) {
        std::lock_guard<std::mutex> guard(mutex);
        acceptLimits = std::move(limits);
    }

private:
    std::mutex mutex;
    std::vector<std::string> events;
    std::vector<std::uint8_t> written;
    std::vector<std::size_t> writeSizes;
    std::deque<std::size_t> acceptLimits;
    StreamReadBuffer buffer;
};

} // namespace ostrel_test
