/*
 * Offers whole-file reads and file sizes to callers that expect plain values or exceptions. Each
 * method makes a temporary FileReading, lets it fill a local variable and translates the
 * ReadResult.
 */
#include "core/FileSystemInterface.h"

#include <stdexcept>

#include "core/FileReading.h"
#include "core/ReadResult.h"

std::int64_t FileSystemInterface::getFileSize(const std::string& path) const {
    std::int64_t size = -1;
    // The result decides, not `size`, so whatever a failed measurement left there is never
    // returned.
    return FileReading().measure(path, size).ok() ? size : -1;
}

std::string FileSystemInterface::readFile(const std::string& path) const {
    std::string text;
    if (const ReadResult read = FileReading().readText(path, text); !read.ok()) {
        throw std::runtime_error("Failed to open file: " + read.reason());
    }
    return text;
}

std::vector<std::uint8_t> FileSystemInterface::readBinFile(const std::string& path) const {
    std::vector<std::uint8_t> bytes;
    if (const ReadResult read = FileReading().readBytes(path, bytes); !read.ok()) {
        throw std::runtime_error("Failed to open file: " + read.reason());
    }
    return bytes;
}

std::unique_ptr<std::istream> FileSystemInterface::getFileStream(const std::string& path, std::string* refusal) const {
    std::unique_ptr<std::istream> stream;
    // `refusal` is written only on failure; after a success it keeps its earlier text, so callers
    // should test the stream.
    if (const ReadResult read = FileReading().openStream(path, stream); !read.ok() && refusal != nullptr) {
        *refusal = read.reason();
    }
    return stream;
}
