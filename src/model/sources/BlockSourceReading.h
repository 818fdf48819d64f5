#pragma once

#include <chrono>
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "model/sources/Port.h"
#include "model/sources/SourceFingerprint.h"
#include "model/sources/verilog/VerilogPortParser.h"

namespace ostrel {

// The languages of the block sources: a Verilog block's and a C block's.
enum class BlockLanguage { Verilog, C };

// What one reading of a block's source found: the ports its parser read, with their problems and warnings, or why
// the source could not be read at all; and the files it looked at, to tell whether it still holds.
struct BlockSourceReading {
    // Why the source itself was not read (missing, not a plain file, too large, unreadable); nothing else is then set.
    std::optional<std::string> failure;
    std::vector<Port> ports;
    std::size_t inputs = 0;
    std::size_t outputs = 0;
    std::size_t inouts = 0;
    std::vector<std::string> problems;
    std::vector<PortWarning> warnings; // Verilog only
    SourceFingerprint files;
};

// Reads the block source at `path` (resolved from the project already) with the files it includes from the project
// folder, as the block's parser of `language` reads them. Touches nothing but the files, so any thread may call it;
// never raises.
BlockSourceReading readBlockSourcePorts(BlockLanguage language, const std::string& path,
                                        const std::string& projectFolder);

// The same reading, made only while the source and every file its includes bring in, each time they bring it in,
// with the text that its macros make where they are used, come to at most `allowance` bytes in all (see
// ReadingAllowance), and, where `time` is given, while the calling thread has spent at most that much of its processor
// on it: each file's size is looked at before it is read, and nothing is read or expanded beyond the allowance. None
// when they come to more, or when something could not be read within it: readBlockSourcePorts then says what. A
// source refused unread (missing, not a plain file, beyond kMaxBlockSourceBytes) is told at once, as
// readBlockSourcePorts tells it.
std::optional<BlockSourceReading> readBlockSourcePortsWithin(BlockLanguage language, const std::string& path,
                                                             const std::string& projectFolder, std::size_t allowance,
                                                             std::optional<std::chrono::nanoseconds> time = {});

} // namespace ostrel
