/*
 * Checks the 8-byte register frames in both directions: building write frames, testing their check
 * nibble and decoding a read back. Fixed frames pin the byte layout, and a sweep over many
 * registers shows that a single flipped bit is noticed.
 */
#include <gtest/gtest.h>

#include "device/protocol/RegisterFrames.h"

#include <vector>

using Bytes = std::vector<std::uint8_t>;

TEST(RegisterFrames, WriteFramesByteForByte) {
    // The address travels low byte first in bytes 2 and 3, the value's low 24 bits in bytes 5 to 7
    // and its top byte in byte 1. The high half of byte 4 makes all the frame's nibbles XOR to
    // zero: for {5, 1}, 5 ^ 7 ^ 3 ^ 1 = 0.
    const struct {
        Register reg;
        Bytes frame;
    } cases[] = {
        {{5, 1}, {0x00, 0x00, 0x05, 0x00, 0x73, 0x01, 0x00, 0x00}},
        {{0, 0}, {0x00, 0x00, 0x00, 0x00, 0x33, 0x00, 0x00, 0x00}},
        {{0x1234, 0xDEADBEEF}, {0x00, 0xDE, 0x34, 0x12, 0x73, 0xEF, 0xBE, 0xAD}},
        // Only the low 16 bits of the address travel.
        {{0x00012345, 0}, {0x00, 0x00, 0x45, 0x23, 0x33, 0x00, 0x00, 0x00}},
    };
    for (const auto& c : cases) {
        const auto frame = makeRegisterWriteFrame(c.reg);
        EXPECT_EQ(Bytes(frame.begin(), frame.end()), c.frame) << c.reg.address;
        EXPECT_TRUE(frameNibbleCheckPasses(frame.data(), frame.size()));
    }
}

TEST(RegisterFrames, EveryWriteFramePassesItsCheckAndFlippingAnyBitBreaksIt) {
    for (std::uint32_t seed = 0; seed < 200; ++seed) {
        // Unsigned products wrap around, so the seeds give widely spread addresses that are the
        // same on each run.
        const Register reg{seed * 2654435761u, seed * 40503u + 7};
        auto frame = makeRegisterWriteFrame(reg);
        ASSERT_TRUE(frameNibbleCheckPasses(frame.data(), frame.size()));
        EXPECT_EQ(frame[4] & 0x0F, 0x03);
        for (int bit = 0; bit < 64; ++bit) {
            auto damaged = frame;
            // Bit 35, for example, is mask 0x08 in byte 4.
            damaged[bit / 8] ^= static_cast<std::uint8_t>(1u << (bit % 8));
            EXPECT_FALSE(frameNibbleCheckPasses(damaged.data(), damaged.size())) << seed << " bit " << bit;
        }
    }
}

TEST(RegisterFrames, DecodesAReadBackFrame) {
    // Same places as in a write frame: 0xDE from byte 1 goes above 0xADBEEF from bytes 7, 6 and 5.
    const Bytes frame{0x01, 0xDE, 0x34, 0x12, 0x00, 0xEF, 0xBE, 0xAD};
    EXPECT_EQ(decodeReadBackFrame(frame.data()), (Register{0x1234, 0xDEADBEEF}));
}
