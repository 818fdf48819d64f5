#pragma once

#include <cstdint>
#include <istream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/files/ReadResult.h"

class ReadableFile;

// The reads of the file layer, each on ReadableFile, the one way a file is opened for reading: only a regular file,
// links followed, never waited on. A pipe, a device, a socket or a folder is refused at once, with the reason for the
// user ("<path> is not a plain file (a pipe); nothing is read from it"). Every read answers with a ReadResult.
namespace ostrel::file_reading {

// The file opened by the one reader, in `file`.
ReadResult open(const std::string& path, std::optional<ReadableFile>& file);
// The whole file as text, bytes unchanged.
ReadResult readText(const std::string& path, std::string& text);
// The whole file as bytes.
ReadResult readBytes(const std::string& path, std::vector<std::uint8_t>& bytes);
// An input stream reading the very file checked, through a descriptor of its own, owned by the caller.
ReadResult openStream(const std::string& path, std::unique_ptr<std::istream>& stream);
// An input stream reading the file opened already from its start, through a descriptor of its own, owned by the
// caller; `path` names the file in a refusal. A file that was not opened is refused in its own words.
ReadResult streamOf(const ReadableFile& file, const std::string& path, std::unique_ptr<std::istream>& stream);
// The length the file has when it is opened.
ReadResult measure(const std::string& path, std::int64_t& size);

} // namespace ostrel::file_reading
