#include "core/files/FileReading.h"

#include <cerrno>
#include <system_error>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "core/SystemErrorText.h"
#include "core/files/DescriptorStream.h"
#include "core/files/ReadableFile.h"

namespace ostrel::file_reading {

namespace {

// The reader's refusal, with the system's code when the system says no to a look at the path as well (a missing file,
// a permission on the way); a file that is there but not plain has none.
ReadResult refusalOf(const ReadableFile& file, const std::string& path) {
    struct stat status {};
    const int error = ::stat(path.c_str(), &status) != 0 ? errno : 0;
    return ReadResult::refusal(file.refusal(),
                               error != 0 ? std::error_code(error, std::generic_category()) : std::error_code());
}

template <typename Content> ReadResult readWhole(const std::string& path, Content& content) {
    std::optional<ReadableFile> file;
    if (ReadResult opened = open(path, file); !opened.ok()) {
        return opened;
    }
    if (!file->readAll(content)) {
        return ReadResult::refusal(file->refusal());
    }
    return ReadResult();
}

} // namespace

ReadResult open(const std::string& path, std::optional<ReadableFile>& file) {
    file.emplace(path);
    if (file->isOpen()) {
        return ReadResult();
    }
    const ReadResult refused = refusalOf(*file, path);
    file.reset();
    return refused;
}

ReadResult readText(const std::string& path, std::string& text) {
    return readWhole(path, text);
}

ReadResult readBytes(const std::string& path, std::vector<std::uint8_t>& bytes) {
    return readWhole(path, bytes);
}

ReadResult openStream(const std::string& path, std::unique_ptr<std::istream>& stream) {
    std::optional<ReadableFile> file;
    if (ReadResult opened = open(path, file); !opened.ok()) {
        return opened;
    }
    return streamOf(*file, path, stream);
}

ReadResult streamOf(const ReadableFile& file, const std::string& path, std::unique_ptr<std::istream>& stream) {
    if (!file.isOpen()) {
        return refusalOf(file, path);
    }
    const int descriptor = ::fcntl(file.descriptor(), F_DUPFD_CLOEXEC, 0);
    // The copy shares the file's position: whatever read the file before, this reads it from its start.
    if (descriptor < 0 || ::lseek(descriptor, 0, SEEK_SET) != 0) {
        const std::error_code code(errno, std::generic_category());
        if (descriptor >= 0) {
            ::close(descriptor);
        }
        return ReadResult::refusal(path + " could not be read: " + ostrel::system_error_text::reasonOf(code), code);
    }
    stream = std::make_unique<DescriptorStream>(descriptor);
    return ReadResult();
}

ReadResult measure(const std::string& path, std::int64_t& size) {
    std::optional<ReadableFile> file;
    if (ReadResult opened = open(path, file); !opened.ok()) {
        size = -1;
        return opened;
    }
    size = file->size();
    return ReadResult();
}

} // namespace ostrel::file_reading
