#pragma once

#include "device/protocol/MultiRegisterReadListener.h"
#include "device/protocol/SingleRegisterReadListener.h"
#include "device/protocol/StreamFifo.h"
#include "device/transport/Spinlock.h"
#include "model/parameters/Register.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <vector>

// Cuts a unit's byte stream into frames, checks them and hands the decoded registers to listeners: read-back frames
// (8 bytes) to the single-register listeners, sample frames of the current read list (4N + 12 bytes) to the
// multi-register listeners. The stream is made of 4-byte words; only a frame's first word has bit 0 of its first byte
// set. Whatever is damaged or foreign costs 4 bytes and the scan goes on at the next word; a whole sample frame of an
// earlier read list (its header and check good) is passed over at once. Lost or stray bytes that shift the stream off
// the word grid are found too: a frame that starts inside a skipped word is taken from there. Skipped bytes are
// reported in one WARNING line a second at most.
//
// readFifo and parse run on the parse thread only; listeners are called there with the notification lock held.
// When every multi-register listener accepts batches, parse hands them the sample frames in runs of up to
// kBatchFrames (a read-back between two sample frames ends a run, so the order of deliveries is kept).
class StreamParser {
public:
    static constexpr std::uint64_t kBufferSize = 0x100000;
    static constexpr std::uint64_t kMaxFifoTake = 0x80000;
    static constexpr std::size_t kMaxSlots = 15;
    // Frames per run: their values and what is made of them stay in the core's second-level cache.
    static constexpr std::size_t kBatchFrames = 1024;
    // Columns of a run lie a cache line more than 4 KiB apart, so that a frame's values do not all fall into one
    // cache set.
    static constexpr std::size_t kBatchColumnStride = kBatchFrames + 16;
    // After this many bytes skipped in a row, a read-back off the word grid is looked for as well (a sample header
    // is looked for at once).
    static constexpr std::uint64_t kReadBackSearchAfter = 8;
    static constexpr std::chrono::seconds kSkipReportPeriod{1};

    using Clock = std::function<std::chrono::steady_clock::time_point()>;

    StreamParser();

    // The clock of the report lines; the steady clock unless a test sets one. Before the parse thread starts.
    void setClock(Clock clock) { this->clock = std::move(clock); }

    // Called while the unit's stack is built, before the parse thread starts.
    void addSingleRegisterReadListener(SingleRegisterReadListener* listener);
    void addMultiRegisterReadListener(MultiRegisterReadListener* listener);

    Spinlock& getNotificationSpinlock() { return notificationLock; }

    // The read list's register addresses in slot order and its id; sample frames then carry id x 16 + N in byte 1.
    void configureMultiRegisterParser(const std::vector<std::uint32_t>& addresses, std::uint8_t id);
    // The same, under the notification lock (for threads other than the parse thread).
    void safeConfigureMultiRegisterParser(const std::vector<std::uint32_t>& addresses, std::uint8_t id);

    // Moves up to 512 KiB from the ring into the parse buffer.
    void readFifo(StreamFifo& fifo);
    // Decodes every complete frame in the parse buffer; sleeps 1 ms when it holds nothing.
    void parse();

    // The steps of parse, for callers that hold the notification lock. Each throws std::out_of_range when the frame
    // is not wholly available (parse never lets that happen).
    void advanceStream(unsigned long n) {
        if (n > available) [[unlikely]] {
            throwAdvanceError();
        }
        available -= n;
        readPos += n;
    }
    void parseSingleRegister();
    void parseMultiRegister();
    void updateDataRate(unsigned long n);

    // Counts since construction.
    std::uint64_t getChecksumErrors() const { return checksumErrors; }
    std::uint64_t getNotAligned() const { return notAligned; }
    std::uint64_t getNotAlignedMulti() const { return notAlignedMulti; }
    // Bytes passed over as damaged or misaligned.
    std::uint64_t getSkippedBytes() const { return skippedBytes; }
    // Whole frames of an earlier read list passed over.
    std::uint64_t getStaleFrames() const { return staleFrames; }
    std::uint64_t getAvailable() const { return available; }
    std::uint8_t getIdByte() const { return idByte.load(std::memory_order_relaxed); }

private:
    [[noreturn]] static void throwAdvanceError();
    // Passes over the word at the scan position as damaged or misaligned data; when a frame starts inside it (the
    // stream lost or gained bytes), only up to that frame.
    void skipWord();
    // Where inside the word at the scan position a frame starts off the word grid: 1 to 3, or 0 for nowhere.
    std::uint64_t shiftedFrameStart() const;
    // The frame of another read list at the scan position: passed over whole when its check is good, else skipped
    // as a damaged word. False when it is not complete yet.
    bool passStaleFrame();
    // The skip line, at most once a report period.
    void reportSkips(std::chrono::steady_clock::time_point now);
    void frameFound() { skipRun = 0; }
    // parseMultiRegister into the current run instead of to the listeners.
    void batchMultiRegister();
    template <std::size_t N> void takeRun();
    // Hands the current run to the listeners.
    void deliverBatch();
    std::uint64_t multiFrameSize() const { return 4 * addresses.size() + 12; }

    std::vector<SingleRegisterReadListener*> singleListeners;
    std::vector<MultiRegisterReadListener*> multiListeners;
    std::vector<std::uint32_t> addresses;
    std::atomic<std::uint8_t> idByte{0};
    std::uint64_t bytesSinceReport = 0;
    std::chrono::steady_clock::time_point lastReportTime{};
    double reportPeriod = 3.0;
    std::vector<std::uint8_t> buffer;
    std::uint64_t bufferSize = kBufferSize;
    std::uint64_t available = 0;
    std::uint64_t readPos = 0;
    std::vector<Register> samples;
    // The current run, slot-major (kBatchColumnStride values per slot).
    std::vector<std::uint32_t> batchValues;
    std::size_t runFrames = 0;
    Spinlock notificationLock;
    std::uint64_t checksumErrors = 0;
    std::uint64_t notAligned = 0;
    std::uint64_t notAlignedMulti = 0;
    std::uint64_t skippedBytes = 0;
    std::uint64_t staleFrames = 0;
    // Bytes skipped since the last frame found.
    std::uint64_t skipRun = 0;
    // Since the last skip line.
    std::uint64_t unreportedSkips = 0;
    std::uint64_t unreportedDamagedFrames = 0;
    std::chrono::steady_clock::time_point lastSkipReport{};
    Clock clock = [] { return std::chrono::steady_clock::now(); };
};
