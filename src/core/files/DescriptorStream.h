#pragma once

#include <istream>
#include <streambuf>
#include <vector>

// An input stream reading an open descriptor, which it owns and closes at its end: a file checked on its descriptor is
// read through that very descriptor, never opened again by a name (a second open could wait, on a lease or a pipe
// put at the name meanwhile). A read error sets the stream's badbit.
class DescriptorStream : public std::istream {
public:
    explicit DescriptorStream(int descriptor);
    ~DescriptorStream() override;
    DescriptorStream(const DescriptorStream&) = delete;
    DescriptorStream& operator=(const DescriptorStream&) = delete;

private:
    // Reads the descriptor a block at a time with read(2), and seeks it with lseek(2).
    class Buffer : public std::streambuf {
    public:
        explicit Buffer(int descriptor) : descriptor_(descriptor), block_(64 * 1024) {}
        int descriptor() const { return descriptor_; }

    protected:
        int_type underflow() override;
        pos_type seekoff(off_type offset, std::ios_base::seekdir from, std::ios_base::openmode which) override;
        pos_type seekpos(pos_type position, std::ios_base::openmode which) override;

    private:
        int descriptor_;
        std::vector<char> block_;
    };

    Buffer buffer;
};
