/*
 * Checks a simulated unit at the byte level: host frames go in through receive(), and read-backs
 * and samples come out through takeOutput(). Host frames are 8 bytes long and may be cut anywhere,
 * so the decoder keeps what is incomplete and skips a 4-byte word when a frame fails its check.
 * The codec functions that build the unit's own frames are tested directly as well.
 */
#include <gtest/gtest.h>

#include "platform/SimulatedUnit.h"
#include "platform/UnitFrameCodec.h"

#include <vector>

using ostrel::platform::HostFrameDecoder;
using ostrel::platform::makeReadBackFrame;
using ostrel::platform::makeSampleFrame;
using ostrel::platform::SimulatedUnit;

namespace {

using Bytes = std::vector<std::uint8_t>;

// Sizes the buffer by what is pending, so one call empties the unit.
Bytes takeAll(SimulatedUnit& unit) {
    Bytes out(unit.pendingOutput());
    out.resize(unit.takeOutput(out.data(), out.size()));
    return out;
}

void send(SimulatedUnit& unit, const Bytes& bytes) {
    unit.receive(bytes.data(), bytes.size());
}

} // namespace

TEST(SimulatedUnit, StoresWrittenRegistersAndReadsEachFrameBack) {
    SimulatedUnit unit("SIM00001");
    // Register 5 = 1, sent three times as the host does.
    const Bytes frame{0x00, 0x00, 0x05, 0x00, 0x73, 0x01, 0x00, 0x00};
    Bytes stream;
    for (int i = 0; i < 3; ++i) {
        stream.insert(stream.end(), frame.begin(), frame.end());
    }
    send(unit, stream);

    EXPECT_EQ(unit.registerValue(5), 1u);
    EXPECT_EQ(unit.writesReceived(), (std::vector<Register>(3, Register{5, 1})));
    // Differs from the host's frame in two bytes: the first is 0x01, and the fifth is 0x72 instead
    // of 0x73, with its lowest bit clear.
    const Bytes readBack{0x01, 0x00, 0x05, 0x00, 0x72, 0x01, 0x00, 0x00};
    Bytes expected;
    for (int i = 0; i < 3; ++i) {
        expected.insert(expected.end(), readBack.begin(), readBack.end());
    }
    EXPECT_EQ(takeAll(unit), expected);
}

TEST(SimulatedUnit, DecodesFramesSplitAcrossWritesAndSkipsBadWords) {
    SimulatedUnit unit("SIM00001");
    // 0x1234 = 0xDEADBEEF, preceded by a garbage word and split in the middle.
    const Bytes part1{0xFF, 0x13, 0x37, 0x00, 0x00, 0xDE, 0x34};
    const Bytes part2{0x12, 0x73, 0xEF, 0xBE, 0xAD};
    send(unit, part1);
    // Three bytes of the frame have arrived, which must store nothing yet.
    EXPECT_FALSE(unit.registerValue(0x1234).has_value());
    send(unit, part2);
    EXPECT_EQ(unit.registerValue(0x1234), 0xDEADBEEFu);
    EXPECT_EQ(unit.rejectedWords(), 1u);

    // A frame with one bit flipped fails its check: its first word is skipped, nothing stored.
    send(unit, Bytes{0x00, 0x00, 0x07, 0x00, 0x73, 0x01, 0x00, 0x00});
    EXPECT_FALSE(unit.registerValue(7).has_value());
    // The count rises by one only: the second word of the bad frame is not rejected with the
    // first, as it could still begin a frame.
    EXPECT_EQ(unit.rejectedWords(), 2u);
}

TEST(SimulatedUnit, ReadBackFramesPassTheNibbleCheckWithAClearWordBit) {
    // Includes both extremes, all bits clear and all bits set, so the check bits are tried at
    // either end.
    for (const Register reg : {Register{0, 0}, Register{5, 1}, Register{0x1234, 0xDEADBEEF}, Register{0xFFFF, ~0u}}) {
        const auto frame = makeReadBackFrame(reg);
        EXPECT_EQ(frame[0], 0x01);
        EXPECT_EQ(frame[4] & 0x01, 0);
        EXPECT_TRUE(ostrel::platform::unitFrameCheckPasses(frame.data(), frame.size())) << reg.address;
    }
}

TEST(SimulatedUnit, SampleFramesCarryEvenValuesAndTheirXor) {
    const Bytes frame = makeSampleFrame(2, {0x11223344, 0x00000003, 0xFFFFFFFF}, 0x01020304);
    ASSERT_EQ(frame.size(), 24u);
    EXPECT_EQ(frame[0], 0x05);
    // List id 2 in the high four bits and three values in the low four, which gives 35.
    EXPECT_EQ(frame[1], 2 * 16 + 3);
    EXPECT_EQ(frame[2], 0xAA);
    EXPECT_EQ(frame[3], 0x7E);
    // Low byte first, with bit 0 cleared: 3 travels as 2 and 0xFFFFFFFF as 0xFFFFFFFE.
    EXPECT_EQ((Bytes{frame.begin() + 4, frame.begin() + 16}),
              (Bytes{0x44, 0x33, 0x22, 0x11, 0x02, 0x00, 0x00, 0x00, 0xFE, 0xFF, 0xFF, 0xFF}));
    // Trailer words never look like frame starts.
    EXPECT_EQ(frame[16] & 0x01, 0);
    EXPECT_EQ(frame[20] & 0x01, 0);
    std::uint8_t x = 0;
    // The last byte is the XOR of the 23 before it, header and trailer included.
    for (std::size_t i = 0; i < 23; ++i) {
        x ^= frame[i];
    }
    EXPECT_EQ(frame[23], x);
}

TEST(SimulatedUnit, EmitsSamplesOfItsRegistersOnDemand) {
    SimulatedUnit unit("SIM00001");
    unit.setRegister(Register{10, 100});
    unit.setRegister(Register{11, 7});
    // Register 12 was never set; it is sent as 0 and still takes its place in the frame.
    unit.emitRegisterSample(1, {10, 11, 12});
    const Bytes out = takeAll(unit);
    ASSERT_EQ(out.size(), 24u);
    EXPECT_EQ(out[1], 16 + 3);
    EXPECT_EQ(out[4], 100);
    EXPECT_EQ(out[8], 6); // 7 travels as 6: values are even
    EXPECT_EQ(out[12], 0);
}

TEST(SimulatedUnit, BootLineFollowsTheBridgeOutput) {
    SimulatedUnit unit("SIM00001");
    EXPECT_FALSE(unit.bootLine());
    unit.setBootLine(true);
    EXPECT_TRUE(unit.bootLine());
    unit.setBootLine(false);
    EXPECT_FALSE(unit.bootLine());
}

TEST(HostFrameDecoder, KeepsAnIncompleteFrameUntilItsEndArrives) {
    HostFrameDecoder decoder;
    std::vector<Register> out;
    const Bytes frame{0x00, 0x00, 0x00, 0x00, 0x33, 0x00, 0x00, 0x00};
    // Five bytes reach past the first word but not to the end of the frame, so all five must be
    // kept.
    decoder.feed(frame.data(), 5, out);
    EXPECT_TRUE(out.empty());
    EXPECT_EQ(decoder.bufferedBytes(), 5u);
    decoder.feed(frame.data() + 5, 3, out);
    EXPECT_EQ(out, (std::vector<Register>{Register{0, 0}}));
    // Nothing may stay behind after a complete frame, or the next one would be read out of step.
    EXPECT_EQ(decoder.bufferedBytes(), 0u);
}
