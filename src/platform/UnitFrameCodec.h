#pragma once

#include "model/parameters/Register.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace ostrel::platform {

// The unit's side of the register protocol, written apart from the host's so that tests of one catch faults of the
// other.

// True when the XOR of the bytes has equal high and low nibbles.
bool unitFrameCheckPasses(const std::uint8_t* bytes, std::size_t size);

// The 8-byte read-back frame the unit sends for a register.
std::array<std::uint8_t, 8> makeReadBackFrame(const Register& reg);

// A multi-register sample frame of the values in slot order, for read list listId (0 to 15). Values travel in words
// whose first byte has bit 0 clear, so their bit 0 is dropped. sequence fills the bytes the host does not interpret.
std::vector<std::uint8_t> makeSampleFrame(std::uint8_t listId, const std::vector<std::uint32_t>& values,
                                          std::uint32_t sequence = 0);

// Cuts the host's byte stream into register-write frames. Bytes are kept across calls, so a frame split between two
// writes is decoded when its end arrives. A word that does not start a valid frame is skipped (4 bytes).
class HostFrameDecoder {
public:
    // Decodes what is complete and appends the register writes to out.
    void feed(const std::uint8_t* data, std::size_t size, std::vector<Register>& out);

    std::uint64_t rejectedWords() const { return rejectedWords_; }
    std::size_t bufferedBytes() const { return pending_.size(); }
    void reset() { pending_.clear(); }

private:
    std::vector<std::uint8_t> pending_;
    std::uint64_t rejectedWords_ = 0;
};

} // namespace ostrel::platform
