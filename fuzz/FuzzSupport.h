#pragma once

// Shared by the fuzz targets: a quiet logger and a real file stream over the input bytes, since the readers take a
// std::ifstream exactly as the studio opens it.

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "core/Logger.h"
#include "model/files/ResourceSerializer.h"
#include "model/resources/Resource.h"

namespace ostrel_fuzz {

// The log would cost more time than the readers themselves; the targets check outcomes, not messages.
inline void silenceLog() {
    static const bool silenced = [] {
        ostrel::log.setThreshold(ostrel::ERROR + 1);
        return true;
    }();
    (void)silenced;
}

// An in-memory file holding the last input, opened through /proc so that seeking and size work as on disk.
class InputFile {
public:
    InputFile() : fd_(memfd_create("ostrel-fuzz-input", 0)) {
        if (fd_ < 0) {
            std::perror("memfd_create");
            std::abort();
        }
        path_ = "/proc/self/fd/" + std::to_string(fd_);
    }

    const std::string& write(const std::uint8_t* data, std::size_t size) {
        if (ftruncate(fd_, 0) != 0) {
            std::abort();
        }
        std::size_t done = 0;
        while (done < size) {
            const ssize_t n = pwrite(fd_, data + done, size - done, static_cast<off_t>(done));
            if (n <= 0) {
                std::abort();
            }
            done += static_cast<std::size_t>(n);
        }
        return path_;
    }

    const std::string& write(const std::vector<char>& bytes) {
        return write(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
    }

    const std::string& path() const { return path_; }

private:
    int fd_;
    std::string path_;
};

inline InputFile& inputFile() {
    static InputFile file;
    return file;
}

// Stops the run with the input that broke an invariant, so that libFuzzer keeps it as a crash.
[[noreturn]] inline void fail(const char* what) {
    std::fprintf(stderr, "invariant broken: %s\n", what);
    std::abort();
}

// Reads the input with `parse` the way the studio does (a reader may refuse with an exception or with nothing).
// Whatever it accepts must be written, read back and written again to the same bytes: a file the studio opened must
// survive a save unchanged in meaning.
template <typename Parse>
void checkReadWriteRead(Parse&& parse, ResourceSerializer& serializer, const std::uint8_t* data, std::size_t size) {
    silenceLog();
    InputFile& file = inputFile();
    std::unique_ptr<Resource> first;
    try {
        std::ifstream stream(file.write(data, size), std::ios::binary);
        first = parse(stream, size);
    } catch (const std::exception&) {
        return;
    }
    if (!first) {
        return;
    }
    const std::vector<char> written = serializer.serialize(*first);
    std::unique_ptr<Resource> second;
    try {
        std::ifstream stream(file.write(written), std::ios::binary);
        second = parse(stream, written.size());
    } catch (const std::exception& error) {
        std::fprintf(stderr, "%s\n--- written:\n%.*s\n", error.what(), static_cast<int>(written.size()),
                     written.data());
        fail("the reader refuses what the writer wrote");
    }
    if (!second) {
        std::fprintf(stderr, "--- written:\n%.*s\n", static_cast<int>(written.size()), written.data());
        fail("the reader refuses what the writer wrote");
    }
    if (serializer.serialize(*second) != written) {
        std::fprintf(stderr, "--- written:\n%.*s\n", static_cast<int>(written.size()), written.data());
        fail("a file read back from what was written writes differently");
    }
}

} // namespace ostrel_fuzz
