#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <unordered_map>

#include "model/sources/IncludedFile.h"

namespace ostrel {

// How deeply included files may include others, and how much reading all the includes of one source may take.
inline constexpr int kMaxIncludeNesting = 16;
inline constexpr std::size_t kMaxIncludeReading = std::size_t{16} << 20;
// What each include counts at least against kMaxIncludeReading, read or not, so that a source naming many files
// (empty, missing or refused ones alike) costs no more than a bounded number of looks at the file system.
inline constexpr std::size_t kLeastIncludeCost = std::size_t{16} << 10;

// Reads the files that the include directives of one block source name, within the bounds every source shares: at
// most kMaxIncludeNesting included files open at once, and at most kMaxIncludeReading in all, where every include
// counts its file's size, and at least kLeastIncludeCost, whether it is read or not. A file named again from the same
// file is looked for only once. With a reader that has a ReadingAllowance, every include also takes from it (its
// file's size, at least ReadingAllowance::kLeastIncludeBytes); once the allowance has ended, nothing more is read.
class IncludeBudget {
public:
    explicit IncludeBudget(IncludeReader reader) : reader_(std::move(reader)) {}

    struct Answer {
        const IncludedFile* file = nullptr; // the file read, valid as long as the budget lives; null when not read
        std::string problem;                // why not
    };
    // The file `name` that the file at `includingPath` (empty for the source) includes, when `open` included files are
    // open around the directive.
    Answer read(std::string_view name, std::string_view includingPath, int open);
    // The allowance of the reading the includes belong to; null when it is not bounded so.
    ReadingAllowance* readingAllowance() const { return reader_.readingAllowance(); }

private:
    IncludeReader reader_;
    std::unordered_map<std::string, IncludedFile> read_; // by the including file's path and the name
    std::size_t spent_ = 0;
};

} // namespace ostrel
