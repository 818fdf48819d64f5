#pragma once

#include <cstddef>
#include <istream>
#include <vector>

namespace ostrel::oslog {

// Reads a stream in large blocks and hands out what it holds; or hands out bytes already in memory (a mapped file),
// all of them at once.
class LogBlockInput {
public:
    explicit LogBlockInput(std::istream& in);
    LogBlockInput(const unsigned char* bytes, std::size_t size)
        : memory_(reinterpret_cast<const char*>(bytes)), end_(size), ended_(true) {}

    // Makes at least `wanted` bytes available unless the stream ends or fails first; gives how many are.
    std::size_t fill(std::size_t wanted);

    std::size_t available() const { return end_ - begin_; }
    const char* data() const { return (memory_ != nullptr ? memory_ : buffer_.data()) + begin_; }
    void consume(std::size_t count) { begin_ += count; }
    // The stream failed for another reason than its end.
    bool failed() const { return failed_; }

private:
    std::istream* in_ = nullptr;
    const char* memory_ = nullptr;
    std::vector<char> buffer_;
    std::size_t begin_ = 0;
    std::size_t end_ = 0;
    bool ended_ = false;
    bool failed_ = false;
};

} // namespace ostrel::oslog
