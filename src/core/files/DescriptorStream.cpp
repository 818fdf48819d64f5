/*
 * Feeds an input stream from a descriptor, one block at a time. When the block is used up the
 * stream calls underflow, which refills it with read(2), and a seek moves the descriptor and drops
 * the block. Both work from the descriptor's own offset, so nothing else may move that offset
 * while the stream is in use.
 */
#include "core/files/DescriptorStream.h"

#include <cerrno>
#include <system_error>

#include <unistd.h>

#include "core/LoadProgress.h"

DescriptorStream::DescriptorStream(int descriptor)
    : std::istream(nullptr), buffer(descriptor, 64 * 1024, nullptr, 0), owned(true) {
    // The base is built before the buffer member, so it starts with none, which sets badbit.
    // Attaching the buffer here also clears that state.
    rdbuf(&buffer);
}

DescriptorStream::DescriptorStream(int descriptor, LoadProgress* progress, std::uint64_t size)
    : std::istream(nullptr), buffer(descriptor, std::size_t{1} << 20, progress, size), owned(false) {
    rdbuf(&buffer);
}

DescriptorStream::~DescriptorStream() {
    if (owned && buffer.descriptor() >= 0) {
        ::close(buffer.descriptor());
    }
}

DescriptorStream::Buffer::int_type DescriptorStream::Buffer::underflow() {
    if (gptr() < egptr()) {
        return traits_type::to_int_type(*gptr());
    }
    // Asked only when a new block is needed, so characters already in the block are still handed
    // out after a cancellation.
    if (progress_ != nullptr && progress_->isCancelled()) {
        return traits_type::eof();
    }
    ssize_t got;
    do {
        got = ::read(descriptor_, block_.data(), block_.size());
    } while (got < 0 && errno == EINTR);
    if (got < 0) {
        // The stream turns an exception from its buffer into badbit (or passes it on where the caller asked for it).
        throw std::system_error(errno, std::generic_category(), "reading the file");
    }
    if (got == 0) {
        return traits_type::eof();
    }
    read_ += static_cast<std::uint64_t>(got);
    if (progress_ != nullptr) {
        progress_->reportRead(read_, size_);
    }
    setg(block_.data(), block_.data(), block_.data() + got);
    return traits_type::to_int_type(*gptr());
}

DescriptorStream::Buffer::pos_type DescriptorStream::Buffer::seekoff(off_type offset, std::ios_base::seekdir from,
                                                                     std::ios_base::openmode which) {
    if ((which & std::ios_base::in) == 0) {
        return pos_type(off_type(-1));
    }
    off_t target = 0;
    int whence = SEEK_SET;
    if (from == std::ios_base::cur) {
        // The descriptor stands past what the block holds and has not been handed out yet.
        const off_t at = ::lseek(descriptor_, 0, SEEK_CUR);
        if (at < 0) {
            return pos_type(off_type(-1));
        }
        // With 65536 bytes read and 100 of them handed out, the descriptor stands at 65536 and
        // 65436 are left, so an offset of 0 gives 100.
        target = at - static_cast<off_t>(egptr() - gptr()) + static_cast<off_t>(offset);
    } else {
        target = static_cast<off_t>(offset);
        whence = from == std::ios_base::end ? SEEK_END : SEEK_SET;
    }
    const off_t reached = ::lseek(descriptor_, target, whence);
    if (reached < 0) {
        return pos_type(off_type(-1));
    }
    // The descriptor now stands at the target, so the old block no longer fits it and the next
    // character must come from a new read. This holds for tellg too, which seeks by 0 from the
    // current place. A failed seek returns before this and keeps the block.
    setg(block_.data(), block_.data(), block_.data());
    return pos_type(static_cast<off_type>(reached));
}

DescriptorStream::Buffer::pos_type DescriptorStream::Buffer::seekpos(pos_type position, std::ios_base::openmode which) {
    return seekoff(off_type(position), std::ios_base::beg, which);
}
