#pragma once

#include <cstdint>

// After a boot the unit reports how it took the image as a read-back of register address 0, which no signal uses.
inline constexpr std::uint32_t kBootStatusAddress = 0;
inline constexpr std::uint32_t kBootAccepted = 0x0B007001;
inline constexpr std::uint32_t kBootRefused = 0x0B0070FF;
