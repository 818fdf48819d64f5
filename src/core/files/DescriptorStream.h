#pragma once

#include <cstdint>
#include <istream>
#include <streambuf>
#include <vector>

class LoadProgress;

// An input stream reading an open descriptor, which it owns and closes at its end: a file checked on its descriptor is
// read through that very descriptor, never opened again by a name (a second open could wait, on a lease or a pipe
// put at the name meanwhile). A read error sets the stream's badbit.
class DescriptorStream : public std::istream {
public:
    explicit DescriptorStream(int descriptor);
    // A stream on a descriptor its owner keeps and closes, read for a load a MiB at a time: after each block it reports
    // the bytes read so far of `size` to `progress` (when given), and once that load is cancelled it reads as ended
    // (the caller sees the cancellation and wants nothing read).
    DescriptorStream(int descriptor, LoadProgress* progress, std::uint64_t size);
    ~DescriptorStream() override;
    DescriptorStream(const DescriptorStream&) = delete;
    DescriptorStream& operator=(const DescriptorStream&) = delete;

private:
    // Reads the descriptor a block at a time with read(2), and seeks it with lseek(2).
    class Buffer : public std::streambuf {
    public:
        Buffer(int descriptor, std::size_t blockBytes, LoadProgress* progress, std::uint64_t size)
            : descriptor_(descriptor), block_(blockBytes), progress_(progress), size_(size) {}
        int descriptor() const { return descriptor_; }

    protected:
        int_type underflow() override;
        pos_type seekoff(off_type offset, std::ios_base::seekdir from, std::ios_base::openmode which) override;
        pos_type seekpos(pos_type position, std::ios_base::openmode which) override;

    private:
        int descriptor_;
        std::vector<char> block_;
        LoadProgress* progress_;
        std::uint64_t size_;
        std::uint64_t read_ = 0;
    };

    Buffer buffer;
    bool owned;
};
