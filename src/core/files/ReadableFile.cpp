/*
 * Opens a regular file and reads it whole, keeping the reason as text when it cannot. The
 * constructor either passes each of its checks or ends in refuse, which closes the descriptor and
 * clears the length and the stamp. Both readAll overloads share readInto, which reads by offset,
 * so the file can be read again from its start. A read that fails or passes the limit also ends in
 * refuse, and the object then stays closed.
 */
#include "core/files/ReadableFile.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <limits>
#include <system_error>
#include <utility>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "core/SystemErrorText.h"

namespace {

std::string systemReason(int error) {
    return ostrel::system_error_text::reasonOf(error);
}

// Why something that is not a regular file is not read, in words that follow its path; empty for a regular file.
std::string notPlain(mode_t mode) {
    if (S_ISREG(mode)) {
        return {};
    }
    if (S_ISDIR(mode)) {
        return " is a folder, not a plain file";
    }
    const char* kind = S_ISFIFO(mode)                   ? " (a pipe)"
                       : S_ISCHR(mode) || S_ISBLK(mode) ? " (a device)"
                       : S_ISSOCK(mode)                 ? " (a socket)"
                                                        : "";
    return std::string(" is not a plain file") + kind + "; nothing is read from it";
}

// A length in bytes as the user reads it: whole mebibytes or kibibytes where it is one.
std::string lengthText(std::size_t bytes) {
    // Larger units serve only whole multiples: 1572864 bytes is one and a half MiB, so it reads
    // "1536 KiB", while 1500 reads "1500 bytes".
    if (bytes >= (1u << 20) && bytes % (1u << 20) == 0) {
        return std::to_string(bytes >> 20) + " MiB";
    }
    if (bytes >= (1u << 10) && bytes % (1u << 10) == 0) {
        return std::to_string(bytes >> 10) + " KiB";
    }
    return std::to_string(bytes) + " bytes";
}

} // namespace

ReadableFile::ReadableFile(const std::string& path) : path(path) {
    if (path.empty()) {
        refuse("no file is named");
        return;
    }
    struct stat status {};
    if (::stat(path.c_str(), &status) != 0) {
        refuse(path + ": " + systemReason(errno));
        return;
    }
    if (std::string notFile = notPlain(status.st_mode); !notFile.empty()) {
        refuse(path + notFile);
        return;
    }
    // O_NOCTTY keeps a terminal put at the name meanwhile from becoming the process's controlling
    // terminal; O_CLOEXEC keeps the descriptor out of programs started through exec.
    fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        refuse(path + ": " + systemReason(errno));
        return;
    }
    // The name may have been given to something else between the look and the opening: the open file decides.
    if (::fstat(fd, &status) != 0) {
        // The text is made from errno before refuse closes the descriptor, which could change it.
        refuse(path + ": " + systemReason(errno));
        return;
    }
    if (std::string notFile = notPlain(status.st_mode); !notFile.empty()) {
        refuse(path + notFile);
        return;
    }
    if (::fcntl(fd, F_SETFL, 0) != 0) {
        refuse(path + ": " + systemReason(errno));
        return;
    }
    length = static_cast<std::int64_t>(status.st_size);
    // The clock is read before the stamp is taken, so the time that look needs is not counted in.
    stampedAt = std::chrono::time_point_cast<std::chrono::nanoseconds>(std::chrono::system_clock::now());
    ostrel::disk_entries::FileStamp opened;
    if (const EntryResult looked = ostrel::disk_entries::getOpenFileStamp(fd, opened); !looked.ok()) {
        refuse(path + ": " + looked.message());
        return;
    }
    openedStamp = opened;
}

ReadableFile::~ReadableFile() {
    if (fd >= 0) {
        ::close(fd);
    }
}

// The source is left with -1, so its destructor closes nothing and the descriptor keeps a single
// owner.
ReadableFile::ReadableFile(ReadableFile&& other) noexcept
    : path(std::move(other.path)), fd(std::exchange(other.fd, -1)), length(std::exchange(other.length, -1)),
      openedStamp(std::exchange(other.openedStamp, std::nullopt)), stampedAt(other.stampedAt),
      why(std::move(other.why)) {}

ReadableFile& ReadableFile::operator=(ReadableFile&& other) noexcept {
    if (this != &other) {
        // The file held so far is closed before its descriptor is overwritten, or it would leak;
        // the check above keeps a self-move from closing it.
        if (fd >= 0) {
            ::close(fd);
        }
        path = std::move(other.path);
        fd = std::exchange(other.fd, -1);
        length = std::exchange(other.length, -1);
        openedStamp = std::exchange(other.openedStamp, std::nullopt);
        stampedAt = other.stampedAt;
        why = std::move(other.why);
    }
    return *this;
}

void ReadableFile::refuse(std::string reason) {
    if (fd >= 0) {
        ::close(fd);
        fd = -1;
    }
    length = -1;
    openedStamp.reset();
    why = std::move(reason);
}

template <typename Buffer> bool ReadableFile::readInto(Buffer& content, std::size_t limit) {
    content.clear();
    if (fd < 0) {
        return false;
    }
    const auto tooLong = [&] {
        content.clear();
        refuse(path + " is larger than " + lengthText(limit) + "; it is not read");
        return false;
    };
    // Refuses early on the length seen at opening; a file that reports 0, as those under /proc do,
    // is measured by reading it.
    if (length > 0 && static_cast<std::uint64_t>(length) > limit) {
        return tooLong();
    }
    content.resize(static_cast<std::size_t>(std::max<std::int64_t>(length, 0)));
    // Reads one byte past the limit, to notice a file that grew beyond it since it was opened.
    const std::size_t room = limit == std::numeric_limits<std::size_t>::max() ? limit : limit + 1;
    std::size_t filled = 0;
    for (;;) {
        // With a limit of 64, room is 65: a file of 64 bytes gets one spare byte, meets the end
        // and is accepted, while one grown to 65 fills that byte and is refused.
        if (filled == content.size()) {
            if (filled > limit) {
                return tooLong();
            }
            content.resize(std::min(room, filled + 64 * 1024));
        }
        const ssize_t got = ::pread(fd, reinterpret_cast<char*>(content.data()) + filled, content.size() - filled,
                                    static_cast<off_t>(filled));
        if (got < 0) {
            if (errno == EINTR) {
                continue;
            }
            // Kept before other calls can overwrite errno.
            const int error = errno;
            content.clear();
            refuse(path + ": " + systemReason(error));
            return false;
        }
        // Only a read of 0 bytes marks the end; a short one just goes round again.
        if (got == 0) {
            break;
        }
        filled += static_cast<std::size_t>(got);
    }
    // Cuts off the part of the buffer no read filled, also when the file shrank.
    content.resize(filled);
    return true;
}

bool ReadableFile::readAll(std::string& content, std::size_t limit) {
    return readInto(content, limit);
}

bool ReadableFile::readAll(std::vector<std::uint8_t>& content, std::size_t limit) {
    return readInto(content, limit);
}
