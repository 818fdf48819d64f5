#pragma once

#include <cstdint>
#include <vector>

// What one poll of a stream device delivered: the received bytes at the start of data, size of them.
struct StreamReadBuffer {
    std::vector<std::uint8_t> data;
    std::uint64_t size = 0;
};
