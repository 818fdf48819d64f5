#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace ostrel {

// A file that an include directive of a block source names, as whoever reads files for the source's reader found it.
struct IncludedFile {
    std::string path;                // where it lies: the files it includes in turn lie beside it
    std::optional<std::string> text; // nothing when it cannot be read
    std::string problem;             // why not
};

// Finds and reads the file an include directive names (`name` as written between its quotes), from the file whose
// directive it is (`includingPath`: the path an earlier answer gave, or empty for the source itself).
using IncludeReader = std::function<IncludedFile(std::string_view name, std::string_view includingPath)>;

} // namespace ostrel
