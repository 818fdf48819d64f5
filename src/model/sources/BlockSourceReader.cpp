#include "model/sources/BlockSourceReader.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>

namespace ostrel {

namespace {

class FileDescriptor {
public:
    explicit FileDescriptor(int fd) : fd_(fd) {}
    ~FileDescriptor() {
        if (fd_ >= 0) {
            ::close(fd_);
        }
    }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    int get() const { return fd_; }

private:
    int fd_;
};

bool isReadableSize(const struct stat& info) {
    return S_ISREG(info.st_mode) && info.st_size >= 0 && static_cast<std::size_t>(info.st_size) <= kMaxBlockSourceBytes;
}

} // namespace

std::string readBlockSource(const std::string& path) {
    const std::runtime_error failure("Failed to open file: " + path);
    // Checked before opening, because opening a device can already have effects; checked again on the open file in
    // case the path was swapped in between. Non-blocking, so that a pipe put there meanwhile cannot hang us.
    struct stat info {};
    if (path.empty() || ::stat(path.c_str(), &info) != 0 || !isReadableSize(info)) {
        throw failure;
    }
    const FileDescriptor file(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (file.get() < 0 || ::fstat(file.get(), &info) != 0 || !isReadableSize(info)) {
        throw failure;
    }
    std::string text;
    text.resize(static_cast<std::size_t>(info.st_size));
    std::size_t filled = 0;
    // Reads one byte past the expected end to notice a file that grew beyond the limit while being read.
    while (true) {
        if (filled == text.size()) {
            if (filled > kMaxBlockSourceBytes) {
                throw failure;
            }
            text.resize(std::min(kMaxBlockSourceBytes + 1, filled + 4096));
        }
        const ssize_t got = ::read(file.get(), text.data() + filled, text.size() - filled);
        if (got < 0) {
            if (errno == EINTR) {
                continue;
            }
            throw failure;
        }
        if (got == 0) {
            break;
        }
        filled += static_cast<std::size_t>(got);
    }
    text.resize(filled);
    return text;
}

} // namespace ostrel
