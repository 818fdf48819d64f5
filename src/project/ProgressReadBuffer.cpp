/*
 * Stands between a reader and a source stream buffer, passing bytes on while counting them for a
 * LoadProgress. Small reads are served from an internal buffer that underflow fills, and large
 * ones go past it straight to the reader's memory. Both paths check for cancellation before they
 * touch the source and count what they got through advance. The source therefore stands ahead of
 * the reader by whatever is still buffered, which the seeks have to allow for.
 */
#include "project/ProgressReadBuffer.h"

#include <algorithm>
#include <cstring>

#include "core/LoadProgress.h"

namespace {

// The buffer that byte-wise readers (a text reader going character by character) are served from.
constexpr std::size_t BUFFER_BYTES = 64 * 1024;

} // namespace

ProgressReadBuffer::ProgressReadBuffer(std::streambuf& source, LoadProgress& progress, std::uint64_t size)
    : source(source), progress(progress), size(size), buffer(BUFFER_BYTES) {
    // A source that was partly read before counts from where it stands; one that cannot tell its
    // position counts from 0.
    const pos_type start = source.pubseekoff(0, std::ios_base::cur, std::ios_base::in);
    sourceOffset = start == pos_type(off_type(-1)) ? 0 : static_cast<std::int64_t>(start);
    setg(nullptr, nullptr, nullptr);
}

ProgressReadBuffer::int_type ProgressReadBuffer::underflow() {
    if (gptr() < egptr()) {
        return traits_type::to_int_type(*gptr());
    }
    throwIfCancelled();
    const std::streamsize read = source.sgetn(buffer.data(), static_cast<std::streamsize>(buffer.size()));
    if (read <= 0) {
        setg(nullptr, nullptr, nullptr);
        return traits_type::eof();
    }
    setg(buffer.data(), buffer.data(), buffer.data() + read);
    advance(read);
    return traits_type::to_int_type(*gptr());
}

std::streamsize ProgressReadBuffer::xsgetn(char_type* target, std::streamsize count) {
    std::streamsize done = 0;
    while (done < count) {
        const std::streamsize buffered = egptr() - gptr();
        if (buffered > 0) {
            const std::streamsize taken = std::min(buffered, count - done);
            std::memcpy(target + done, gptr(), static_cast<std::size_t>(taken));
            // The cast to int cannot overflow, as no more than the buffer's 65536 bytes are ever
            // taken here.
            gbump(static_cast<int>(taken));
            done += taken;
            continue;
        }
        const std::streamsize wanted = count - done;
        // With 10000 bytes buffered, a read of 70000 copies those first, and the 60000 left, fewer
        // than 65536, come through a refill.
        if (wanted < static_cast<std::streamsize>(buffer.size())) {
            if (traits_type::eq_int_type(underflow(), traits_type::eof())) {
                break;
            }
            continue;
        }
        // A large read goes straight into the reader's memory, a step at a time.
        throwIfCancelled();
        const std::streamsize read =
            source.sgetn(target + done, std::min(wanted, static_cast<std::streamsize>(kStepBytes)));
        if (read <= 0) {
            break;
        }
        advance(read);
        done += read;
    }
    return done;
}

// The standard in_avail asks this only once the get area is used up, so the source's answer needs
// no buffered bytes added.
std::streamsize ProgressReadBuffer::showmanyc() {
    return source.in_avail();
}

ProgressReadBuffer::pos_type ProgressReadBuffer::seekoff(off_type offset, std::ios_base::seekdir direction,
                                                         std::ios_base::openmode which) {
    if ((which & std::ios_base::in) == 0) {
        return pos_type(off_type(-1));
    }
    if (direction == std::ios_base::cur) {
        // Relative to the reader's position, which lies behind the source by what is still buffered.
        const std::int64_t position = sourceOffset - (egptr() - gptr());
        // A mere question for the position keeps the buffer: with the source at 65536 and 65000
        // bytes unread, the answer is 536.
        if (offset == 0) {
            return pos_type(position);
        }
        dropBuffer();
        return moved(source.pubseekpos(pos_type(position + offset), std::ios_base::in));
    }
    dropBuffer();
    return moved(source.pubseekoff(offset, direction, std::ios_base::in));
}

ProgressReadBuffer::pos_type ProgressReadBuffer::seekpos(pos_type position, std::ios_base::openmode which) {
    if ((which & std::ios_base::in) == 0) {
        return pos_type(off_type(-1));
    }
    dropBuffer();
    return moved(source.pubseekpos(position, std::ios_base::in));
}

void ProgressReadBuffer::throwIfCancelled() const {
    if (progress.isCancelled()) {
        throw LoadCancelled{};
    }
}

void ProgressReadBuffer::advance(std::streamsize count) {
    sourceOffset += count;
    // Bytes read again after a seek back report nothing until they pass the furthest point: after
    // 5000, a refill ending at 3000 is silent.
    if (sourceOffset > 0 && static_cast<std::uint64_t>(sourceOffset) > furthest) {
        furthest = static_cast<std::uint64_t>(sourceOffset);
        progress.reportRead(furthest, size);
    }
}

void ProgressReadBuffer::dropBuffer() {
    setg(nullptr, nullptr, nullptr);
}

ProgressReadBuffer::pos_type ProgressReadBuffer::moved(pos_type result) {
    if (result != pos_type(off_type(-1))) {
        sourceOffset = static_cast<std::int64_t>(result);
    }
    return result;
}
