/*
 * Asks the kernel about the process's own memory: `mincore` for which pages of a block are in RAM,
 * and /proc/self/maps for the list of mappings.
 */
#include "support/MappedMemory.h"

#include <cstdlib>
#include <fstream>
#include <string>

#include <sys/mman.h>
#include <unistd.h>

namespace ostrel_test {

std::int64_t residentBytes(const void* begin, std::size_t length) {
    if (length == 0) {
        return 0;
    }
    const auto page = static_cast<std::uintptr_t>(sysconf(_SC_PAGESIZE));
    // `mincore` takes only a page-aligned start, so the block is widened to whole pages. With
    // 4096-byte pages, address 4196 and length 8000 give first 4096, end 12196 and two pages, so
    // the result can reach 8192, more than the length.
    const std::uintptr_t first = reinterpret_cast<std::uintptr_t>(begin) / page * page;
    const std::uintptr_t end = reinterpret_cast<std::uintptr_t>(begin) + length;
    std::vector<unsigned char> pages((end - first + page - 1) / page);
    if (mincore(reinterpret_cast<void*>(first), end - first, pages.data()) != 0) {
        return -1;
    }
    std::int64_t resident = 0;
    for (const unsigned char state : pages) {
        // Only the lowest bit of each entry tells residency.
        resident += state & 1;
    }
    return resident * static_cast<std::int64_t>(page);
}

std::vector<MemoryMapping> memoryMappings() {
    std::vector<MemoryMapping> mappings;
    std::ifstream maps("/proc/self/maps");
    std::string line;
    while (std::getline(maps, line)) {
        // "begin-end perms offset device inode path", the addresses in hexadecimal.
        char* after = nullptr;
        MemoryMapping mapping;
        mapping.begin = std::strtoull(line.c_str(), &after, 16);
        // Parsing stops at the dash: "1000-3000" gives 4096 and 12288. A line without that dash is
        // skipped.
        if (after == nullptr || *after != '-') {
            continue;
        }
        mapping.end = std::strtoull(after + 1, nullptr, 16);
        mappings.push_back(mapping);
    }
    return mappings;
}

} // namespace ostrel_test
