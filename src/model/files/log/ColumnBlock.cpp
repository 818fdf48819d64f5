#include "model/files/log/ColumnBlock.h"

#include <algorithm>
#include <new>

#include <sys/mman.h>

namespace ostrel::oslog {

namespace {

// Columns start on a cache line of their own.
constexpr std::size_t COLUMN_ALIGNMENT = 64;

// Mapped straight from the kernel and backed by huge pages where it allows (a hint; nothing depends on it being
// taken), so that the reader's writes fault the memory in 2 MiB at a time: hundreds of megabytes of samples in
// 4 KiB page faults would cost more than the reading. Not filled ahead of the writes (MADV_POPULATE_WRITE): that
// call holds the process's address-space lock until the whole block is filled, seconds for a large log, and every
// other thread that maps memory meanwhile (the window as it paints, a heap that grows) waits for it, while the
// read's progress stands still. A fault holds it, if at all, for its own page only.
void* allocate(std::size_t bytes) {
    void* memory = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (memory == MAP_FAILED) {
        throw std::bad_alloc();
    }
    madvise(memory, bytes, MADV_HUGEPAGE);
    return memory;
}

} // namespace

ColumnBlock::ColumnBlock(std::size_t columns, std::size_t capacity) {
    constexpr std::size_t perLine = COLUMN_ALIGNMENT / sizeof(double);
    stride_ = (capacity + perLine - 1) / perLine * perLine;
    bytes_ = std::max<std::size_t>(columns * stride_ * sizeof(double), COLUMN_ALIGNMENT);
    base_ = static_cast<double*>(allocate(bytes_));
}

ColumnBlock::~ColumnBlock() {
    munmap(base_, bytes_);
}

} // namespace ostrel::oslog
