#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace ostrel_test {

// How much of a block of memory is in RAM: the pages of that block alone. A figure for the whole process (its
// resident or anonymous memory) moves with whatever else goes on in it meanwhile: an allocator hands freed memory
// back to the system in its own time (a sanitizer's does so every few seconds), the kernel drops the program's own
// file pages whenever it likes. A test of what one block costs measures that block.
std::int64_t residentBytes(const void* begin, std::size_t length);

// One mapping of the process's address space, [begin, end).
struct MemoryMapping {
    std::uintptr_t begin = 0;
    std::uintptr_t end = 0;
    std::size_t size() const { return end - begin; }
    friend bool operator==(const MemoryMapping&, const MemoryMapping&) = default;
};

// The process's mappings now, in address order.
std::vector<MemoryMapping> memoryMappings();

} // namespace ostrel_test
