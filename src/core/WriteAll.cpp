/*
 * Moves bytes to a descriptor until all are taken; copyAll sends each block it reads through
 * writeAll, and failures come back as errno values.
 */
#include "core/WriteAll.h"

#include <array>
#include <cerrno>

#include <unistd.h>

int writeAll(int fd, const void* data, std::size_t size) {
    const char* next = static_cast<const char*>(data);
    while (size > 0) {
        const ssize_t written = ::write(fd, next, size);
        if (written < 0) {
            // Nothing was taken, so next and size still hold and the same call is repeated.
            if (errno == EINTR) {
                continue;
            }
            return errno;
        }
        if (written == 0) {
            return EIO; // nothing taken and no reason given: trying again would never end
        }
        // With 10 bytes left and 4 taken, the next call starts 4 further on and asks for 6.
        next += written;
        size -= static_cast<std::size_t>(written);
    }
    return 0;
}

int copyAll(int from, int to) {
    std::array<char, 64 * 1024> buffer{};
    for (;;) {
        const ssize_t got = ::read(from, buffer.data(), buffer.size());
        if (got < 0) {
            if (errno == EINTR) {
                continue;
            }
            return errno;
        }
        if (got == 0) {
            return 0;
        }
        if (const int error = writeAll(to, buffer.data(), static_cast<std::size_t>(got))) {
            return error;
        }
    }
}
