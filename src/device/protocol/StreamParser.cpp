#include "device/protocol/StreamParser.h"

#include "core/Logger.h"
#include "device/protocol/RegisterFrames.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <utility>

namespace {

// XOR of size bytes, eight at a time.
std::uint8_t xorBytes(const std::uint8_t* p, std::size_t size) {
    std::uint64_t wide = 0;
    std::size_t i = 0;
    for (; i + 8 <= size; i += 8) {
        std::uint64_t word;
        std::memcpy(&word, p + i, 8);
        wide ^= word;
    }
    wide ^= wide >> 32;
    wide ^= wide >> 16;
    wide ^= wide >> 8;
    auto x = static_cast<std::uint8_t>(wide);
    for (; i < size; ++i) {
        x ^= p[i];
    }
    return x;
}

} // namespace

StreamParser::StreamParser() : buffer(kBufferSize, 0), batchValues(kMaxSlots * kBatchColumnStride, 0) {}

void StreamParser::addSingleRegisterReadListener(SingleRegisterReadListener* listener) {
    singleListeners.push_back(listener);
}

void StreamParser::addMultiRegisterReadListener(MultiRegisterReadListener* listener) {
    multiListeners.push_back(listener);
}

void StreamParser::configureMultiRegisterParser(const std::vector<std::uint32_t>& newAddresses, std::uint8_t id) {
    // A frame carries at most 15 values; a longer list could never be matched by its id byte anyway.
    addresses.assign(newAddresses.begin(),
                     newAddresses.begin() + static_cast<std::ptrdiff_t>(std::min(newAddresses.size(), kMaxSlots)));
    samples.assign(addresses.size(), Register{});
    idByte.exchange(static_cast<std::uint8_t>(id * 16 + addresses.size()));
}

void StreamParser::safeConfigureMultiRegisterParser(const std::vector<std::uint32_t>& newAddresses, std::uint8_t id) {
    std::lock_guard<Spinlock> guard(notificationLock);
    configureMultiRegisterParser(newAddresses, id);
}

void StreamParser::readFifo(StreamFifo& fifo) {
    if (available != 0 && readPos != 0) {
        std::memmove(buffer.data(), buffer.data() + readPos, available);
    }
    readPos = 0;
    // Never more than the parse buffer has room for, even if parse was not called since the last fill.
    const std::uint64_t room = bufferSize - available;
    const std::uint64_t n = fifo.take(buffer.data() + available, std::min(kMaxFifoTake, room));
    available += n;
    updateDataRate(n);
}

void StreamParser::parse() {
    if (available == 0) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        return;
    }
    std::lock_guard<Spinlock> guard(notificationLock);
    bool batching = !multiListeners.empty();
    for (MultiRegisterReadListener* listener : multiListeners) {
        batching = batching && listener->acceptsBatches();
    }
    while (available > 7) {
        const std::uint8_t* p = buffer.data() + readPos;
        if ((p[0] & 0x01) == 0) {
            ++notAligned;
            skipWord();
        } else if (p[0] == 0x05 && p[1] == idByte.load(std::memory_order_relaxed) && p[2] == 0xAA && p[3] == 0x7E) {
            if (available < multiFrameSize()) {
                break; // the rest of the frame comes with the next fill
            }
            if (batching) {
                batchMultiRegister();
            } else {
                parseMultiRegister();
            }
        } else if (p[0] == 0x05 && p[2] == 0xAA && p[3] == 0x7E) {
            deliverBatch();
            if (!passStaleFrame()) {
                break; // the rest of the frame comes with the next fill
            }
        } else if (p[0] == 0x01 && (p[4] & 0x01) == 0) {
            deliverBatch();
            parseSingleRegister();
        } else {
            skipWord();
        }
    }
    deliverBatch();
}

std::uint64_t StreamParser::shiftedFrameStart() const {
    // Always at least 8 bytes from the scan position: a header inside its first word is whole.
    const std::uint8_t* p = buffer.data() + readPos;
    const bool lookForReadBacks = skipRun >= kReadBackSearchAfter;
    for (std::uint64_t k = 1; k < 4; ++k) {
        const std::uint8_t* q = p + k;
        if (q[0] == 0x05 && q[2] == 0xAA && q[3] == 0x7E) {
            return k;
        }
        // A read-back's check passes by chance once in sixteen: it counts only when another frame follows it (the
        // unit answers every write three times).
        if (lookForReadBacks && q[0] == 0x01 && available >= k + 2 * kRegisterFrameSize && (q[4] & 0x01) == 0 &&
            frameNibbleCheckPasses(q, kRegisterFrameSize)) {
            const std::uint8_t* next = q + kRegisterFrameSize;
            const bool readBackNext =
                next[0] == 0x01 && (next[4] & 0x01) == 0 && frameNibbleCheckPasses(next, kRegisterFrameSize);
            if (readBackNext || (next[0] == 0x05 && next[2] == 0xAA && next[3] == 0x7E)) {
                return k;
            }
        }
    }
    return 0;
}

void StreamParser::skipWord() {
    const std::uint64_t shift = shiftedFrameStart();
    const std::uint64_t n = shift != 0 ? shift : 4;
    advanceStream(n);
    skippedBytes += n;
    unreportedSkips += n;
    skipRun += n;
}

bool StreamParser::passStaleFrame() {
    const std::uint8_t* p = buffer.data() + readPos;
    const std::uint64_t size = 4 * static_cast<std::uint64_t>(p[1] & 0x0F) + 12;
    if (available < size) {
        return false;
    }
    bool whole = xorBytes(p, size - 1) == p[size - 1];
    for (std::uint64_t word = 4; whole && word < size; word += 4) {
        whole = (p[word] & 0x01) == 0;
    }
    if (whole) {
        advanceStream(size);
        ++staleFrames;
        frameFound();
    } else {
        skipWord();
    }
    return true;
}

template <std::size_t N> void StreamParser::takeRun() {
    constexpr std::uint64_t size = 4 * N + 12;
    const std::uint8_t header[4] = {0x05, idByte.load(std::memory_order_relaxed), 0xAA, 0x7E};
    std::uint32_t headerWord;
    std::memcpy(&headerWord, header, 4);
    // Bit 0 of each word's first byte: the low bit of a little-endian word, the top byte's low bit of a big one.
    constexpr std::uint32_t frameBit = std::endian::native == std::endian::big ? 0x01000000u : 0x01u;
    // Back to back frames of the list are taken in one go; anything else goes back to parse.
    do {
        const std::uint8_t* p = buffer.data() + readPos;
        // One pass over the words: the XOR of the whole frame (zero when the last byte is the XOR of the others),
        // the frame bits of the data words, and the values, stored before they are known to be good.
        std::uint32_t sum = 0;
        std::uint32_t frameBits = 0;
        std::uint32_t* out = batchValues.data() + runFrames;
        if constexpr (std::endian::native == std::endian::little) {
            // Two words at a time: word j of the frame (0 the header, 1 to N the values, then the trailer) is the
            // low half of pair j / 2 when j is even, the high half when it is odd.
            constexpr std::size_t kWords = N + 3;
            std::uint64_t sum64 = 0;
            std::uint64_t bits64 = 0;
            std::uint64_t lowBits = 0;
            std::uint64_t highBits = 0;
            [&]<std::size_t... K>(std::index_sequence<K...>) {
                (
                    [&] {
                        constexpr std::size_t low = 2 * K;
                        constexpr std::size_t high = 2 * K + 1;
                        constexpr bool lowIsValue = low >= 1 && low <= N;
                        constexpr bool highIsValue = high >= 1 && high <= N;
                        std::uint64_t pair;
                        std::memcpy(&pair, p + 8 * K, 8);
                        sum64 ^= pair;
                        if constexpr (lowIsValue && highIsValue) {
                            bits64 |= pair;
                        } else if constexpr (lowIsValue) {
                            lowBits |= pair;
                        } else if constexpr (highIsValue) {
                            highBits |= pair;
                        }
                        if constexpr (lowIsValue) {
                            out[(low - 1) * kBatchColumnStride] = static_cast<std::uint32_t>(pair);
                        }
                        if constexpr (highIsValue) {
                            out[(high - 1) * kBatchColumnStride] = static_cast<std::uint32_t>(pair >> 32);
                        }
                    }(),
                    ...);
            }
            (std::make_index_sequence<kWords / 2>{});
            if constexpr (kWords % 2 != 0) {
                std::uint32_t last;
                std::memcpy(&last, p + 4 * (kWords - 1), 4);
                sum64 ^= last;
            }
            sum = static_cast<std::uint32_t>(sum64) ^ static_cast<std::uint32_t>(sum64 >> 32);
            bits64 = (bits64 & 0x100000001ULL) | (lowBits & 1ULL) | (highBits & (1ULL << 32));
            frameBits = static_cast<std::uint32_t>(bits64) | static_cast<std::uint32_t>(bits64 >> 32);
        } else {
            sum = headerWord;
            for (std::size_t i = 0; i < N; ++i) {
                std::uint32_t word;
                std::memcpy(&word, p + 4 + 4 * i, 4);
                sum ^= word;
                frameBits |= word;
                out[i * kBatchColumnStride] = __builtin_bswap32(word);
            }
            std::uint32_t trailer[2];
            std::memcpy(trailer, p + 4 + 4 * N, 8);
            sum ^= trailer[0] ^ trailer[1];
        }
        sum ^= sum >> 16;
        sum ^= sum >> 8;
        if ((sum & 0xFF) != 0) {
            ++checksumErrors;
            ++unreportedDamagedFrames;
            skipWord();
            return;
        }
        if ((frameBits & frameBit) != 0) {
            ++notAlignedMulti;
            ++unreportedDamagedFrames;
            skipWord();
            return;
        }
        available -= size;
        readPos += size;
        frameFound();
        if (++runFrames == kBatchFrames) {
            // Back to parse, which looks at the list again after the listeners had it.
            deliverBatch();
            return;
        }
    } while (available >= size && std::memcmp(buffer.data() + readPos, header, 4) == 0);
}

void StreamParser::batchMultiRegister() {
    // One loop per list length, so that each is unrolled.
    using Run = void (StreamParser::*)();
    static constexpr Run runs[kMaxSlots + 1] = {
        &StreamParser::takeRun<0>,  &StreamParser::takeRun<1>,  &StreamParser::takeRun<2>,  &StreamParser::takeRun<3>,
        &StreamParser::takeRun<4>,  &StreamParser::takeRun<5>,  &StreamParser::takeRun<6>,  &StreamParser::takeRun<7>,
        &StreamParser::takeRun<8>,  &StreamParser::takeRun<9>,  &StreamParser::takeRun<10>, &StreamParser::takeRun<11>,
        &StreamParser::takeRun<12>, &StreamParser::takeRun<13>, &StreamParser::takeRun<14>, &StreamParser::takeRun<15>,
    };
    (this->*runs[std::min(addresses.size(), kMaxSlots)])();
}

void StreamParser::deliverBatch() {
    if (runFrames == 0) {
        return;
    }
    RegisterBatch batch;
    batch.addresses = addresses.data();
    batch.slots = addresses.size();
    batch.frames = runFrames;
    batch.values = batchValues.data();
    batch.columnStride = kBatchColumnStride;
    // Cleared first: a listener that throws must not have the run handed over again.
    runFrames = 0;
    for (MultiRegisterReadListener* listener : multiListeners) {
        listener->registersReadBatch(batch);
    }
}

void StreamParser::parseSingleRegister() {
    if (readPos + kRegisterFrameSize > bufferSize || available < kRegisterFrameSize) {
        throw std::out_of_range("Index out of bounds");
    }
    const std::uint8_t* p = buffer.data() + readPos;
    if (!frameNibbleCheckPasses(p, kRegisterFrameSize)) {
        skipWord();
        return;
    }
    const Register reg = decodeReadBackFrame(p);
    advanceStream(kRegisterFrameSize);
    frameFound();
    for (SingleRegisterReadListener* listener : singleListeners) {
        listener->registerRead(reg);
    }
}

void StreamParser::parseMultiRegister() {
    const std::uint64_t size = multiFrameSize();
    if (readPos + size > bufferSize || available < size) {
        throw std::out_of_range("Index out of bounds");
    }
    const std::uint8_t* p = buffer.data() + readPos;
    if (xorBytes(p, size - 1) != p[size - 1]) {
        ++checksumErrors;
        ++unreportedDamagedFrames;
        skipWord();
        return;
    }
    const std::size_t n = addresses.size();
    for (std::size_t i = 0; i < n; ++i) {
        const std::uint8_t* word = p + 4 + 4 * i;
        if ((word[0] & 0x01) != 0) {
            ++notAlignedMulti;
            ++unreportedDamagedFrames;
            skipWord();
            return;
        }
        std::uint32_t value;
        std::memcpy(&value, word, 4);
        if constexpr (std::endian::native == std::endian::big) {
            value = __builtin_bswap32(value);
        }
        samples[i] = Register{addresses[i], value};
    }
    advanceStream(size);
    frameFound();
    for (MultiRegisterReadListener* listener : multiListeners) {
        listener->registersRead(samples);
    }
}

void StreamParser::throwAdvanceError() {
    throw std::out_of_range("Advance count exceeds data size");
}

void StreamParser::updateDataRate(unsigned long n) {
    bytesSinceReport += n;
    const auto now = clock();
    reportSkips(now);
    const auto wholeSeconds =
        std::chrono::duration_cast<std::chrono::nanoseconds>(now - lastReportTime).count() / 1000000000LL;
    if (static_cast<double>(wholeSeconds) < reportPeriod) {
        return;
    }
    ostrel::log << ostrel::INFO << "Data rate(parse): " << static_cast<double>(bytesSinceReport) / reportPeriod
                << " bytes/sec" << std::endl;
    lastReportTime = now;
    bytesSinceReport = 0;
}

void StreamParser::reportSkips(std::chrono::steady_clock::time_point now) {
    if (unreportedSkips == 0 ||
        (lastSkipReport != std::chrono::steady_clock::time_point{} && now - lastSkipReport < kSkipReportPeriod)) {
        return;
    }
    ostrel::log << ostrel::WARNING << "Stream: skipped " << unreportedSkips
                << " bytes of damaged or misaligned data to find the frames again (" << unreportedDamagedFrames
                << " damaged sample frames)" << std::endl;
    lastSkipReport = now;
    unreportedSkips = 0;
    unreportedDamagedFrames = 0;
}
