#pragma once

#include <cstdint>
#include <ios>
#include <streambuf>
#include <vector>

class LoadProgress;

// Thrown out of a read once its load has been cancelled. Not a std::exception, so that a reader that turns those into
// a rejected file lets it through to the one that cancelled.
struct LoadCancelled {};

// A read-only stream buffer in front of a file's own, for a reader that is not to know about progress: each refill
// reports how far into the file reading has got (the furthest byte handed out, of `size`), and a refill after the
// load was cancelled throws LoadCancelled. Seeks move without counting as read, so a reader that measures the file
// by seeking to its end does not look finished.
class ProgressReadBuffer : public std::streambuf {
public:
    ProgressReadBuffer(std::streambuf& source, LoadProgress& progress, std::uint64_t size);

    ProgressReadBuffer(const ProgressReadBuffer&) = delete;
    ProgressReadBuffer& operator=(const ProgressReadBuffer&) = delete;

    // Refills and direct reads take at most this many bytes, so progress and cancellation are seen at least this
    // often.
    static constexpr std::size_t kStepBytes = 1 << 20;

protected:
    int_type underflow() override;
    std::streamsize xsgetn(char_type* target, std::streamsize count) override;
    std::streamsize showmanyc() override;
    pos_type seekoff(off_type offset, std::ios_base::seekdir direction, std::ios_base::openmode which) override;
    pos_type seekpos(pos_type position, std::ios_base::openmode which) override;

private:
    void throwIfCancelled() const;
    // `count` more bytes were taken from the source.
    void advance(std::streamsize count);
    // Forgets what is buffered, before a seek that places the source anew.
    void dropBuffer();
    pos_type moved(pos_type result);

    std::streambuf& source;
    LoadProgress& progress;
    const std::uint64_t size;
    std::vector<char> buffer;
    // Where the source stands: the file offset of the byte after the buffered ones.
    std::int64_t sourceOffset = 0;
    std::uint64_t furthest = 0;
};
