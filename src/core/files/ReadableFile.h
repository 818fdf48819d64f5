#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/FileTimePoint.h"
#include "core/files/DiskEntries.h"

// A regular file opened for reading without ever waiting. What the path names is looked at first and opened only when
// it is a regular file (opening a device can have effects of its own); it is then opened without blocking
// (O_NONBLOCK), so that a pipe put there meanwhile cannot hold the caller until a writer comes, and looked at again
// on the open descriptor (fstat): anything but a regular file is closed at once. A pipe, a device, a socket or a
// folder is refused with the reason, written for the user in the words the writers use ("… is not a plain file").
// Links are followed: a document may be a link to the file it reads.
class ReadableFile {
public:
    static constexpr std::size_t kNoLimit = static_cast<std::size_t>(-1);

    // Opens the file; check isOpen(), and refusal() for why not.
    explicit ReadableFile(const std::string& path);
    ~ReadableFile();
    ReadableFile(ReadableFile&& other) noexcept;
    ReadableFile& operator=(ReadableFile&& other) noexcept;
    ReadableFile(const ReadableFile&) = delete;
    ReadableFile& operator=(const ReadableFile&) = delete;

    bool isOpen() const { return fd >= 0; }
    // The open descriptor, in blocking mode again (a regular file never blocks); -1 when refused. Still owned here.
    int descriptor() const { return fd; }
    // The length the file had when it was opened; -1 when refused.
    std::int64_t size() const { return length; }
    // The stamp the file had when it was opened (see disk_entries::FileStamp): what a later look at its name must
    // find for the name to hold what was read. None when refused.
    const std::optional<ostrel::disk_entries::FileStamp>& stamp() const { return openedStamp; }
    // When that stamp was taken, by the system's clock: a stamp taken within the disk's clock tick of the file's last
    // change cannot tell a later write of the same length (see FileLooks::Look::withinClockTick).
    FileTimePoint stampTakenAt() const { return stampedAt; }
    // Why the file was not opened, naming it, for the user; empty when it is open.
    const std::string& refusal() const { return why; }

    // The whole file from its start, at most `limit` bytes; false, with the reason in refusal(), when it holds more
    // or a read fails. The file may have grown or shrunk since it was opened: what it holds now is read.
    bool readAll(std::string& content, std::size_t limit = kNoLimit);
    bool readAll(std::vector<std::uint8_t>& content, std::size_t limit = kNoLimit);

private:
    void refuse(std::string reason);
    template <typename Buffer> bool readInto(Buffer& content, std::size_t limit);

    std::string path;
    int fd = -1;
    std::int64_t length = -1;
    std::optional<ostrel::disk_entries::FileStamp> openedStamp;
    FileTimePoint stampedAt{};
    std::string why;
};
