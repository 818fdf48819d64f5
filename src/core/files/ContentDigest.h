#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

// The SHA-256 of a file's bytes: what tells two contents apart where the file's status cannot (two writes of one
// length within one tick of the disk's clock leave the same status).
using ContentDigest = std::array<std::uint8_t, 32>;

namespace ostrel::content_digest {

ContentDigest of(std::span<const char> bytes);
// Of the whole open file from its start, read with pread so that the descriptor's offset stays; none when a read
// fails.
std::optional<ContentDigest> ofOpenFile(int fd);
// Of the regular file at the path, opened as every file is read (see ReadableFile): never waiting on a pipe put
// there; none when it cannot be opened or read.
std::optional<ContentDigest> ofFile(const std::string& path);

} // namespace ostrel::content_digest
