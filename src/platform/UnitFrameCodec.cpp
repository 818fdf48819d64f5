/*
 * Builds the frames a unit sends and decodes the register writes a host sends, both laid out in
 * 4-byte words. The unit's frames are returned whole, while HostFrameDecoder keeps unfinished
 * input in pending_ between calls. The nibble check is shared by the 8-byte frames of both
 * directions; sample frames end in a plain XOR byte instead.
 */
#include "platform/UnitFrameCodec.h"

namespace ostrel::platform {

// Folds all bytes into one and compares its halves: 0x33 passes, 0x32 does not. All zeros pass
// too, so the caller must also test the marker bytes.
bool unitFrameCheckPasses(const std::uint8_t* bytes, std::size_t size) {
    std::uint8_t x = 0;
    for (std::size_t i = 0; i < size; ++i) {
        x ^= bytes[i];
    }
    return (x >> 4) == (x & 0x0F);
}

// Carries only the low 16 bits of the address.
std::array<std::uint8_t, 8> makeReadBackFrame(const Register& reg) {
    std::array<std::uint8_t, 8> frame{
        0x01,
        static_cast<std::uint8_t>(reg.value >> 24),
        static_cast<std::uint8_t>(reg.address),
        static_cast<std::uint8_t>(reg.address >> 8),
        0x00,
        static_cast<std::uint8_t>(reg.value),
        static_cast<std::uint8_t>(reg.value >> 8),
        static_cast<std::uint8_t>(reg.value >> 16),
    };
    // The check byte starts the frame's second word, so its bit 0 stays clear: its low nibble is 2 and its high
    // nibble balances the XOR of the whole frame to equal nibbles.
    std::uint8_t x = 0x02;
    // frame[4] is still zero here; its fixed low nibble is already in x.
    for (std::size_t i = 0; i < frame.size(); ++i) {
        x ^= frame[i];
    }
    // For address 0 and value 0, x is 0x03, so the byte becomes 0x32 and the whole frame folds to
    // 0x33.
    frame[4] = static_cast<std::uint8_t>((((x >> 4) ^ (x & 0x0F)) << 4) | 0x02);
    return frame;
}

std::vector<std::uint8_t> makeSampleFrame(std::uint8_t listId, const std::vector<std::uint32_t>& values,
                                          std::uint32_t sequence) {
    const std::size_t n = values.size();
    std::vector<std::uint8_t> frame(4 * n + 12, 0);
    frame[0] = 0x05;
    // Holds at most 15 values: a larger n would spill into the list's nibble. List 1 with 3 values
    // gives 0x13.
    frame[1] = static_cast<std::uint8_t>(listId * 16 + n);
    frame[2] = 0xAA;
    frame[3] = 0x7E;
    for (std::size_t i = 0; i < n; ++i) {
        // Bit 0 is lost, so 7 arrives as 6; it keeps a value word from looking like a frame start.
        const std::uint32_t v = values[i] & ~1u;
        for (std::size_t b = 0; b < 4; ++b) {
            frame[4 + 4 * i + b] = static_cast<std::uint8_t>(v >> (8 * b));
        }
    }
    // Trailer words start with a clear bit 0, so the host never mistakes them for a frame start.
    frame[4 * n + 5] = static_cast<std::uint8_t>(sequence);
    frame[4 * n + 6] = static_cast<std::uint8_t>(sequence >> 8);
    frame[4 * n + 7] = static_cast<std::uint8_t>(sequence >> 16);
    frame[4 * n + 9] = static_cast<std::uint8_t>(sequence >> 24);
    std::uint8_t x = 0;
    for (std::size_t i = 0; i < 4 * n + 11; ++i) {
        x ^= frame[i];
    }
    // Makes the XOR over the complete frame zero.
    frame[4 * n + 11] = x;
    return frame;
}

// Appends to out without clearing it. Up to 7 bytes stay in pending_ for the next call.
void HostFrameDecoder::feed(const std::uint8_t* data, std::size_t size, std::vector<Register>& out) {
    pending_.insert(pending_.end(), data, data + size);
    std::size_t pos = 0;
    while (pending_.size() - pos >= 8) {
        const std::uint8_t* p = pending_.data() + pos;
        if (p[0] == 0x00 && (p[4] & 0x0F) == 0x03 && unitFrameCheckPasses(p, 8)) {
            out.push_back(Register{static_cast<std::uint32_t>(p[2] | (p[3] << 8)),
                                   static_cast<std::uint32_t>(p[5]) | (static_cast<std::uint32_t>(p[6]) << 8) |
                                       (static_cast<std::uint32_t>(p[7]) << 16) |
                                       (static_cast<std::uint32_t>(p[1]) << 24)});
            pos += 8;
        } else {
            ++rejectedWords_;
            // Moves one word, not a whole frame, so a good frame right behind a stray word is
            // still found.
            pos += 4;
        }
    }
    pending_.erase(pending_.begin(), pending_.begin() + static_cast<std::ptrdiff_t>(pos));
}

} // namespace ostrel::platform
