#pragma once

#include <cstddef>
#include <string>

namespace ostrel {

// Largest block source the studio reads.
inline constexpr std::size_t kMaxBlockSourceBytes = std::size_t{16} << 20;

// Reads the whole source file of a Verilog or C block. Only a regular file of at most kMaxBlockSourceBytes is read,
// opened without waiting, so a path naming a pipe, a device or a huge file can neither block the caller nor exhaust
// memory. Throws std::runtime_error when the file is missing, not a regular file, too large or unreadable: its message
// names the file and says which, short enough for the block's message ("<path> is not a plain file (a pipe); nothing
// is read from it", "<path>: No such file or directory").
std::string readBlockSource(const std::string& path);

} // namespace ostrel
