// The unit's data stream (read-back and multi-register sample frames, with damage in between). The same bytes go to
// two parsers: one all at once to a listener that takes frames one by one, one in pieces to a listener that takes
// batches. Both must see the same frames in the same order.
//
// The damage counters are not compared: the parser clears them every few seconds when it logs its rates.
//
// Input: byte 0 is the sample list (high nibble its id, low nibble its number of values), byte 1 chooses the sizes
// of the pieces, the rest is the stream.

#include <cstdint>
#include <vector>

#include "device/protocol/StreamFifo.h"
#include "device/protocol/StreamParser.h"
#include "fuzz/FuzzSupport.h"

namespace {

struct Event {
    bool sample = false;
    std::vector<Register> registers;
    bool operator==(const Event&) const = default;
};

struct Recorder : SingleRegisterReadListener, MultiRegisterReadListener {
    explicit Recorder(bool batches) : batches(batches) {}
    void registerRead(Register reg) override { events.push_back({false, {reg}}); }
    void registersRead(const std::vector<Register>& registers) override { events.push_back({true, registers}); }
    bool acceptsBatches() override { return batches; }
    void registersReadBatch(const RegisterBatch& batch) override {
        std::vector<Register> registers;
        for (std::size_t f = 0; f < batch.frames; ++f) {
            batch.frame(f, registers);
            events.push_back({true, registers});
        }
    }
    bool batches;
    std::vector<Event> events;
};

constexpr std::uint64_t kFifoCapacity = std::uint64_t{1} << 21;
const std::vector<std::uint8_t> kZeros(72, 0); // longer than any sample frame

void feed(StreamParser& parser, StreamFifo& fifo, const std::uint8_t* data, std::size_t size) {
    if (fifo.append(data, size) != size) {
        ostrel_fuzz::fail("the ring refused bytes it had room for");
    }
    // As the parse thread does: move what the ring holds and parse, until the ring is empty.
    do {
        parser.readFifo(fifo);
        if (parser.getAvailable() > StreamParser::kBufferSize) {
            ostrel_fuzz::fail("more bytes available than the parse buffer holds");
        }
        if (parser.getAvailable() != 0) {
            parser.parse();
        }
    } while (fifo.usage() != 0);
}

// A parser with its ring, kept from input to input: a fresh parser costs a megabyte of new pages, which would slow
// the run a hundredfold. Between inputs it is brought back to one state: exactly eight zero bytes waiting, which a
// parser treats as one skipped word. Zeros finish any frame left waiting (what they deliver is not looked at) and
// then are skipped; the rest is topped up to eight.
struct Lane {
    explicit Lane(bool batches) : recorder(batches), fifo(kFifoCapacity) {
        parser.addSingleRegisterReadListener(&recorder);
        parser.addMultiRegisterReadListener(&recorder);
        fifo.append(kZeros.data(), 8);
        parser.readFifo(fifo);
    }

    void settle() {
        // At least once: bytes left from the input must be pushed out, not merely topped up.
        do {
            feed(parser, fifo, kZeros.data(), kZeros.size());
        } while (parser.getAvailable() > 7);
        const std::size_t waiting = parser.getAvailable();
        fifo.append(kZeros.data(), 8 - waiting);
        parser.readFifo(fifo);
        recorder.events.clear();
    }

    Recorder recorder;
    StreamParser parser;
    StreamFifo fifo;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    ostrel_fuzz::silenceLog();
    if (size < 2 || size > kFifoCapacity / 2) {
        return 0;
    }
    const std::uint8_t list = data[0];
    const std::uint8_t pieceSize = data[1];
    data += 2;
    size -= 2;

    std::vector<std::uint32_t> addresses;
    for (std::uint32_t i = 0; i < (list & 0x0Fu); ++i) {
        addresses.push_back(0x100 + 3 * i);
    }
    const std::uint8_t id = list >> 4;

    static Lane whole(false);
    static Lane pieces(true);
    whole.parser.configureMultiRegisterParser(addresses, id);
    pieces.parser.configureMultiRegisterParser(addresses, id);

    feed(whole.parser, whole.fifo, data, size);
    const std::size_t step = 1 + pieceSize % 61;
    for (std::size_t at = 0; at < size; at += step) {
        feed(pieces.parser, pieces.fifo, data + at, std::min(step, size - at));
    }

    for (const Event& event : whole.recorder.events) {
        if (event.sample && event.registers.size() != addresses.size()) {
            ostrel_fuzz::fail("a sample frame with another number of values than the list");
        }
    }
    if (whole.recorder.events != pieces.recorder.events) {
        ostrel_fuzz::fail("the stream read in pieces gives other frames than read at once");
    }
    whole.settle();
    pieces.settle();
    return 0;
}
