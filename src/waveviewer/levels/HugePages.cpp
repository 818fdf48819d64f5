/*
 * Rounds a memory range inward to whole 2 MiB pages and advises the kernel to back those with huge
 * pages.
 */
#include "waveviewer/levels/HugePages.h"

#include <sys/mman.h>

#include <cstdint>

namespace wave_viewer {

void preferHugePages(const void* data, std::size_t bytes) {
    constexpr std::uintptr_t HUGE_PAGE = std::uintptr_t{2} << 20;
    if (bytes < HUGE_PAGE) {
        return;
    }
    const auto start = reinterpret_cast<std::uintptr_t>(data);
    const std::uintptr_t from = (start + HUGE_PAGE - 1) & ~(HUGE_PAGE - 1);
    const std::uintptr_t to = (start + bytes) & ~(HUGE_PAGE - 1);
    // 2 MiB starting at address 3 MiB makes both ends 4 MiB: no whole page lies inside.
    if (to > from) {
        madvise(reinterpret_cast<void*>(from), to - from, MADV_HUGEPAGE);
    }
}

} // namespace wave_viewer
