#pragma once

#include <cstddef>
#include <cstdint>

// A large byte buffer whose address space is reserved up front and whose pages are committed only when first
// written, so a 2 GiB ring costs what it holds, not what it could hold. Contents start as zeros.
class ReservedBuffer {
public:
    // Throws std::bad_alloc when the address space cannot be reserved.
    explicit ReservedBuffer(std::size_t size);
    ~ReservedBuffer();

    ReservedBuffer(const ReservedBuffer&) = delete;
    ReservedBuffer& operator=(const ReservedBuffer&) = delete;

    std::uint8_t* data() { return data_; }
    const std::uint8_t* data() const { return data_; }
    std::size_t size() const { return size_; }

    // Hands the whole pages inside [offset, offset + length) back to the system; they read as zeros afterwards.
    void release(std::size_t offset, std::size_t length);

private:
    std::uint8_t* data_ = nullptr;
    std::size_t size_ = 0;
};
