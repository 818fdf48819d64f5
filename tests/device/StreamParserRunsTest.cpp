// Sample frames handed on in runs must reach the listeners exactly as they do one by one: the same registers in the
// same order, read-backs in their place between them, the same counters, whatever the transfers cut.
#include <gtest/gtest.h>

#include "device/protocol/StreamFifo.h"
#include "device/protocol/StreamParser.h"
#include "platform/UnitFrameCodec.h"

#include <algorithm>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

struct Event {
    bool sample = false;
    std::vector<Register> registers;
    bool operator==(const Event&) const = default;
};

// Keeps every delivery in order; takes runs when told to.
struct EventListener : SingleRegisterReadListener, MultiRegisterReadListener {
    void registerRead(Register reg) override { events.push_back(Event{false, {reg}}); }
    void registersRead(const std::vector<Register>& registers) override { events.push_back(Event{true, registers}); }
    bool acceptsBatches() override { return batches; }
    void registersReadBatch(const RegisterBatch& batch) override {
        largestRun = std::max(largestRun, batch.frames);
        MultiRegisterReadListener::registersReadBatch(batch);
    }
    bool batches = false;
    std::size_t largestRun = 0;
    std::vector<Event> events;
};

struct Parsed {
    std::vector<Event> events;
    std::uint64_t checksumErrors = 0;
    std::uint64_t notAligned = 0;
    std::uint64_t notAlignedMulti = 0;
    std::uint64_t available = 0;
    std::size_t largestRun = 0;
};

struct ListChange {
    // Before the transfer of this index is parsed.
    std::size_t beforeTransfer;
    std::vector<std::uint32_t> addresses;
    std::uint8_t id;
};

// Feeds the stream in transfers of the given sizes (cycled), parsing after each, with the list changes between them
// as the write thread makes them.
Parsed parseInTransfers(const Bytes& stream, const std::vector<std::size_t>& sizes,
                        const std::vector<std::uint32_t>& addresses, std::uint8_t id, bool batches,
                        const std::vector<ListChange>& changes = {}) {
    StreamFifo fifo(1 << 22);
    StreamParser parser;
    EventListener listener;
    listener.batches = batches;
    parser.addSingleRegisterReadListener(&listener);
    parser.addMultiRegisterReadListener(&listener);
    parser.configureMultiRegisterParser(addresses, id);
    std::size_t pos = 0;
    for (std::size_t t = 0; pos < stream.size(); ++t) {
        for (const ListChange& change : changes) {
            if (change.beforeTransfer == t) {
                parser.safeConfigureMultiRegisterParser(change.addresses, change.id);
            }
        }
        const std::size_t n = std::min(sizes[t % sizes.size()], stream.size() - pos);
        fifo.append(stream.data() + pos, n);
        pos += n;
        while (fifo.usage() != 0) {
            parser.readFifo(fifo);
            parser.parse();
        }
    }
    return Parsed{listener.events,        parser.getChecksumErrors(),
                  parser.getNotAligned(), parser.getNotAlignedMulti(),
                  parser.getAvailable(),  listener.largestRun};
}

std::vector<std::uint32_t> slotAddresses(std::size_t n) {
    std::vector<std::uint32_t> addresses;
    for (std::size_t i = 0; i < n; ++i) {
        addresses.push_back(static_cast<std::uint32_t>(0x200 + 3 * i));
    }
    return addresses;
}

// Mostly back to back sample frames of the list, with what a real link mixes in: read-backs, frames of another list,
// frames with a wrong checksum or a data word carrying the frame bit, and loose garbage words.
Bytes mixedStream(std::uint8_t id, std::size_t slots, std::size_t frames, std::uint32_t seed) {
    std::mt19937 rng(seed);
    Bytes stream;
    auto append = [&](const Bytes& bytes) { stream.insert(stream.end(), bytes.begin(), bytes.end()); };
    std::vector<std::uint32_t> values(slots);
    for (std::size_t k = 0; k < frames; ++k) {
        for (auto& v : values) {
            v = rng();
        }
        Bytes frame = ostrel::platform::makeSampleFrame(id, values, static_cast<std::uint32_t>(k));
        switch (rng() % 50) {
        case 0: // a read-back between two samples
            append({0x01, 0x00, 0x05, 0x00, 0x72, 0x01, 0x00, 0x00});
            break;
        case 1: // a wrong checksum
            frame.back() ^= 0x04;
            break;
        case 2: // a data word with its frame bit set, the checksum mended
            if (slots != 0) {
                frame[4] |= 0x01;
                frame.back() ^= 0x01;
            }
            break;
        case 3: // garbage words, one of them looking like a frame start
            append({0x02, 0x10, 0x20, 0x30, 0x03, 0x11, 0x22, 0x33});
            break;
        case 4: // a frame of another list
            append(ostrel::platform::makeSampleFrame(static_cast<std::uint8_t>((id + 1) % 15), {1, 2}));
            break;
        default:
            break;
        }
        append(frame);
    }
    return stream;
}

} // namespace

TEST(StreamParserRunsTest, RunsDeliverWhatSingleFramesDeliverWhereverTransfersCut) {
    const struct {
        std::size_t slots;
        std::size_t frames;
    } lists[] = {{15, 3000}, {14, 2500}, {1, 1500}, {0, 1200}};
    // Whole, typical transfers, and cuts that fall inside frames and inside words.
    const std::vector<std::vector<std::size_t>> cuts = {{1u << 22}, {0x40000}, {4096}, {1000, 72 * 3 + 5}, {7}};
    for (const auto& list : lists) {
        const auto addresses = slotAddresses(list.slots);
        const Bytes stream = mixedStream(5, list.slots, list.frames, static_cast<std::uint32_t>(list.slots + 1));
        for (const auto& sizes : cuts) {
            SCOPED_TRACE("slots " + std::to_string(list.slots) + ", transfers of " + std::to_string(sizes.front()));
            const Parsed one = parseInTransfers(stream, sizes, addresses, 5, false);
            const Parsed runs = parseInTransfers(stream, sizes, addresses, 5, true);
            ASSERT_GT(std::count_if(one.events.begin(), one.events.end(), [](const Event& e) { return e.sample; }),
                      static_cast<std::ptrdiff_t>(list.frames * 9 / 10));
            EXPECT_TRUE(runs.events == one.events);
            EXPECT_EQ(runs.checksumErrors, one.checksumErrors);
            EXPECT_EQ(runs.notAligned, one.notAligned);
            EXPECT_EQ(runs.notAlignedMulti, one.notAlignedMulti);
            EXPECT_EQ(runs.available, one.available);
            EXPECT_GT(one.checksumErrors, 0u);
            EXPECT_LE(runs.largestRun, StreamParser::kBatchFrames);
            if (sizes.front() >= 4096) {
                EXPECT_GT(runs.largestRun, 1u);
            }
        }
    }
}

TEST(StreamParserRunsTest, AReadListChangeBetweenTransfersAppliesFromTheNextFrame) {
    // The unit switches from a 3-slot list to a 2-slot one in the middle of a transfer; the new list's frames before
    // the parser knows it are foreign, those after are decoded against it, one of them cut between two transfers.
    const std::vector<std::uint32_t> first{0x10, 0x11, 0x12};
    const std::vector<std::uint32_t> second{0x20, 0x21};
    Bytes stream;
    for (std::uint32_t k = 0; k < 40; ++k) {
        const Bytes frame = ostrel::platform::makeSampleFrame(1, {2 * k, 4 * k, 6 * k});
        stream.insert(stream.end(), frame.begin(), frame.end());
    }
    const std::size_t firstPart = stream.size();
    for (std::uint32_t k = 0; k < 60; ++k) {
        const Bytes frame = ostrel::platform::makeSampleFrame(2, {8 * k, 10 * k});
        stream.insert(stream.end(), frame.begin(), frame.end());
    }
    // Transfer 0 ends 5 frames of the new list after the switch; transfer 1 ends in the middle of a frame.
    const std::size_t t0 = firstPart + 5 * 20;
    const std::vector<std::size_t> sizes{t0, 10 * 20 + 9, stream.size()};
    const std::vector<ListChange> change{{1, second, 2}};
    const Parsed one = parseInTransfers(stream, sizes, first, 1, false, change);
    const Parsed runs = parseInTransfers(stream, sizes, first, 1, true, change);
    EXPECT_TRUE(runs.events == one.events);
    EXPECT_EQ(runs.notAligned, one.notAligned);
    EXPECT_GT(runs.largestRun, 1u);

    ASSERT_EQ(runs.events.size(), 40u + 55u);
    EXPECT_EQ(runs.events[39].registers, (std::vector<Register>{{0x10, 78}, {0x11, 156}, {0x12, 234}}));
    // The first frame decoded against the new list is the sixth it sent.
    EXPECT_EQ(runs.events[40].registers, (std::vector<Register>{{0x20, 40}, {0x21, 50}}));
    EXPECT_EQ(runs.events.back().registers, (std::vector<Register>{{0x20, 8 * 59}, {0x21, 10 * 59}}));
}

namespace {

// Stops the parser's list while told of its third sample, as a completed scope capture does; so it never takes runs.
struct ListStopper : MultiRegisterReadListener {
    explicit ListStopper(StreamParser& parser) : parser(parser) {}
    void registersRead(const std::vector<Register>&) override {
        if (++seen == 3) {
            parser.configureMultiRegisterParser({}, 15);
        }
    }
    StreamParser& parser;
    int seen = 0;
};

} // namespace

TEST(StreamParserRunsTest, AListenerThatMayStopTheListKeepsTheParserToSingleFrames) {
    StreamFifo fifo(1 << 16);
    StreamParser parser;
    EventListener runs;
    runs.batches = true;
    ListStopper stopper(parser);
    parser.addMultiRegisterReadListener(&runs);
    parser.addMultiRegisterReadListener(&stopper);
    parser.configureMultiRegisterParser({7, 8}, 3);
    Bytes stream;
    for (std::uint32_t k = 0; k < 10; ++k) {
        const Bytes frame = ostrel::platform::makeSampleFrame(3, {2 * k, 2 * k + 2});
        stream.insert(stream.end(), frame.begin(), frame.end());
    }
    fifo.append(stream.data(), stream.size());
    parser.readFifo(fifo);
    parser.parse();
    // No frame after the one that stopped the list was decoded against it.
    EXPECT_EQ(stopper.seen, 3);
    EXPECT_EQ(runs.events.size(), 3u);
    EXPECT_EQ(runs.largestRun, 0u);
    // The rest were skipped as words of no list (the last one waits for more bytes).
    EXPECT_LT(parser.getAvailable(), 8u);
}
