#pragma once

#include <cstddef>
#include <string_view>

// The loop every write of ours goes through: write(2) may take part of the bytes, or be interrupted by a signal before
// it took any, and neither is a failure.

// Writes every byte to the descriptor, going on after a partial write and after EINTR. Gives 0, or the errno value of
// the failure (EIO should the system take nothing without saying why).
int writeAll(int fd, const void* data, std::size_t size);
inline int writeAll(int fd, std::string_view bytes) {
    return writeAll(fd, bytes.data(), bytes.size());
}
// Copies what is left to read from one descriptor to the other, to its end; 0 or the errno value of the failure.
int copyAll(int from, int to);
