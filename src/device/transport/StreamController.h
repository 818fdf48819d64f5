#pragma once

#include "device/protocol/StreamFifo.h"

#include <chrono>
#include <cstdint>
#include <deque>
#include <mutex>
#include <vector>

class DuplexStreamDevice;
class StreamParser;

// A unit's byte queues: the output queue that the write thread drains into the transport, and the input ring that
// the read thread fills from the transport and the parse thread empties into the parser.
class StreamController {
public:
    static constexpr std::size_t kMaxWriteChunk = 4096;

    StreamController(DuplexStreamDevice* device, StreamParser* parser,
                     std::uint64_t fifoCapacity = StreamFifo::kDefaultCapacity);

    // Appends bytes to the output queue (any thread); dropped once the link is broken, as nothing could send them.
    void writeToStream(const std::vector<std::uint8_t>& bytes);
    // Empties the output queue; returns how many bytes it held.
    std::size_t discardOutput();
    // Write thread: sends up to 4096 queued bytes; what the transport does not accept stays at the front.
    void writeTask();
    // Read thread: one poll of the transport, its bytes appended to the ring; logs the ring's peak usage once a
    // second. Returns the number of bytes received.
    std::uint64_t readTask();
    // Parse thread: ring to parser, then one parse pass.
    void parseTask();

    std::size_t queuedBytes();
    StreamFifo& getFifo() { return fifo; }
    bool linkBroken() const;

private:
    DuplexStreamDevice* device;
    StreamParser* parser;
    StreamFifo fifo;
    std::deque<std::uint8_t> outputQueue;
    std::mutex queueMutex;
    std::chrono::steady_clock::time_point lastFifoReport{};
    std::uint64_t maxFill = 0;
    double fifoReportPeriod = 1.0;
};
