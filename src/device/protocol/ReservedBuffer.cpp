/*
 * Maps anonymous memory for a large buffer, returns whole pages of it on request and unmaps it on
 * destruction.
 */
#include "device/protocol/ReservedBuffer.h"

#include <new>
#include <sys/mman.h>
#include <unistd.h>

ReservedBuffer::ReservedBuffer(std::size_t size) : size_(size) {
    // mmap rejects a zero length, so an empty buffer keeps a null data_, which release and the
    // destructor check for.
    if (size == 0) {
        return;
    }
    void* p = ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (p == MAP_FAILED) {
        throw std::bad_alloc();
    }
    data_ = static_cast<std::uint8_t*>(p);
}

ReservedBuffer::~ReservedBuffer() {
    if (data_ != nullptr) {
        ::munmap(data_, size_);
    }
}

void ReservedBuffer::release(std::size_t offset, std::size_t length) {
    if (data_ == nullptr || offset >= size_) {
        return;
    }
    const std::size_t page = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
    std::size_t end = offset + length < size_ ? offset + length : size_;
    // Start rounds up and end down, sparing bytes that share a page with the range: with 4096-byte
    // pages, offset 5000 and length 10000 free only 8192 to 12288.
    const std::size_t first = (offset + page - 1) / page * page;
    end = end / page * page;
    if (first < end) {
        ::madvise(data_ + first, end - first, MADV_DONTNEED);
    }
}
