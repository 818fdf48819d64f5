/*
 * Packs register writes into frames and unpacks read-backs laid out the same way: address in bytes
 * 2 and 3, value in bytes 5, 6, 7 and then 1 for its top byte.
 */
#include "device/protocol/RegisterFrames.h"

// Passes when the XOR of all bytes has equal halves, as 0x22 does; an empty range passes too.
bool frameNibbleCheckPasses(const std::uint8_t* bytes, std::size_t size) {
    std::uint8_t x = 0;
    for (std::size_t i = 0; i < size; ++i) {
        x ^= bytes[i];
    }
    return (x >> 4) == (x & 0x0F);
}

std::array<std::uint8_t, kRegisterFrameSize> makeRegisterWriteFrame(const Register& reg) {
    std::array<std::uint8_t, kRegisterFrameSize> frame{
        0x00,
        static_cast<std::uint8_t>(reg.value >> 24),
        static_cast<std::uint8_t>(reg.address),
        static_cast<std::uint8_t>(reg.address >> 8),
        0x03,
        static_cast<std::uint8_t>(reg.value),
        static_cast<std::uint8_t>(reg.value >> 8),
        static_cast<std::uint8_t>(reg.value >> 16),
    };
    // Address 0x10 with value 1 gives x = 0x12, c = 3 and byte 4 = 0x33; the whole frame then XORs
    // to 0x22. Address bits above 16 are not sent.
    const std::uint8_t x = frame[1] ^ frame[2] ^ frame[3] ^ frame[5] ^ frame[6] ^ frame[7] ^ 0x03;
    const std::uint8_t c = ((x >> 4) ^ (x & 0x0F)) & 0x0F;
    frame[4] = static_cast<std::uint8_t>((c << 4) | 0x03);
    return frame;
}

// Needs eight readable bytes and does not run the nibble check itself.
Register decodeReadBackFrame(const std::uint8_t* frame) {
    return Register{static_cast<std::uint32_t>(frame[2]) | (static_cast<std::uint32_t>(frame[3]) << 8),
                    static_cast<std::uint32_t>(frame[5]) | (static_cast<std::uint32_t>(frame[6]) << 8) |
                        (static_cast<std::uint32_t>(frame[7]) << 16) | (static_cast<std::uint32_t>(frame[1]) << 24)};
}
