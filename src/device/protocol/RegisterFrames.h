#pragma once

#include "model/parameters/Register.h"

#include <array>
#include <cstddef>
#include <cstdint>

// The host's side of the unit's register protocol framing.

constexpr std::size_t kRegisterFrameSize = 8;

// True when the XOR of the bytes has equal high and low nibbles (the check rule of read-back and register-write
// frames).
bool frameNibbleCheckPasses(const std::uint8_t* bytes, std::size_t size);

// The 8-byte host-to-unit frame that writes a register. Only the low 16 bits of the address travel.
std::array<std::uint8_t, kRegisterFrameSize> makeRegisterWriteFrame(const Register& reg);

// The register carried by an 8-byte unit-to-host read-back frame (no check made).
Register decodeReadBackFrame(const std::uint8_t* frame);
