#pragma once

#include "device/protocol/StreamFifo.h"

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <vector>

class DuplexStreamDevice;
class StreamParser;

// A unit's byte queues: the output queue that the write thread drains into the transport, and the input ring that
// the read thread fills from the transport and the parse thread empties into the parser. The threads wait rather than
// poll: the write thread's owner hears of queued output through the output listener, the read thread waits in the
// transport's read, and the parse thread waits here until the ring holds bytes.
class StreamController {
public:
    static constexpr std::size_t kMaxWriteChunk = 4096;
    // The longest the parse thread waits for bytes, so that the parser's rate report still comes with no input.
    static constexpr std::chrono::milliseconds kParseWait{1000};

    StreamController(DuplexStreamDevice* device, StreamParser* parser,
                     std::uint64_t fifoCapacity = StreamFifo::kDefaultCapacity);

    using Clock = std::function<std::chrono::steady_clock::time_point()>;
    // The clock of the usage line; the steady clock unless a test sets one. Before the threads start.
    void setClock(Clock clock) { this->clock = std::move(clock); }

    // Called on the queuing thread after bytes were queued (set before the threads start).
    void setOutputListener(std::function<void()> listener) { outputListener = std::move(listener); }

    // Appends bytes to the output queue (any thread); dropped once the link is broken, as nothing could send them.
    void writeToStream(const std::vector<std::uint8_t>& bytes);
    // Empties the output queue; returns how many bytes it held.
    std::size_t discardOutput();
    // Write thread: sends up to 4096 queued bytes; what the transport does not accept stays at the front. Returns how
    // many it accepted.
    std::size_t writeTask();
    // Read thread: one read of the transport (which may wait for input), its bytes appended to the ring and the parse
    // thread woken; says the ring's peak usage once a second when it changed. Returns the number of bytes received.
    std::uint64_t readTask();
    // Parse thread: waits until the ring holds bytes (at most kParseWait), moves them to the parser and parses them.
    void parseTask();
    // Ends the parse thread's waits, now and from now on (its owner is stopping).
    void stopWaiting();

    std::size_t queuedBytes();
    StreamFifo& getFifo() { return fifo; }
    bool linkBroken() const;

private:
    DuplexStreamDevice* device;
    StreamParser* parser;
    StreamFifo fifo;
    std::deque<std::uint8_t> outputQueue;
    std::mutex queueMutex;
    std::function<void()> outputListener;
    std::mutex inputMutex;
    std::condition_variable inputArrived;
    bool stopping = false; // guarded by inputMutex
    std::chrono::steady_clock::time_point lastFifoReport{};
    std::uint64_t maxFill = 0;
    std::optional<std::uint64_t> lastReportedFill;
    double fifoReportPeriod = 1.0;
    Clock clock = [] { return std::chrono::steady_clock::now(); };
};
