#pragma once

#include <cstdint>

// One 32-bit register of a unit: what typed parameters encode into and decode from, and what the unit's register
// protocol carries unchanged.
struct Register {
    std::uint32_t address = 0;
    std::uint32_t value = 0;

    bool operator==(const Register&) const = default;
};
