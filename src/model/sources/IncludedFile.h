#pragma once

#include <concepts>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

#include "model/sources/ReadingAllowance.h"

namespace ostrel {

// A file that an include directive of a block source names, as whoever reads files for the source's reader found it.
struct IncludedFile {
    std::string path;                // where it lies: the files it includes in turn lie beside it
    std::optional<std::string> text; // nothing when it cannot be read
    std::string problem;             // why not
};

// Finds and reads the file an include directive names (`name` as written between its quotes), from the file whose
// directive it is (`includingPath`: the path an earlier answer gave, or empty for the source itself).
using IncludeFind = std::function<IncludedFile(std::string_view name, std::string_view includingPath)>;

class IncludeReader;
// What finds included files so, but is no IncludeReader: one is copied as it is, allowance and all.
template <typename F>
concept IncludeFinder = !std::same_as<std::remove_cvref_t<F>, IncludeReader> && std::constructible_from<IncludeFind, F>;

// The finder of the files a source's include directives name, and, when the reading of the source is bounded so, its
// allowance: the reading then takes every file its includes bring in from it (see IncludeBudget), and the finder reads
// no file the allowance has no room for.
class IncludeReader {
public:
    IncludeReader() = default;
    template <IncludeFinder F> IncludeReader(F finder) : find(std::move(finder)) {}
    IncludeReader(IncludeFind finder, std::shared_ptr<ReadingAllowance> bound)
        : find(std::move(finder)), allowance(std::move(bound)) {}

    explicit operator bool() const { return static_cast<bool>(find); }
    IncludedFile operator()(std::string_view name, std::string_view includingPath) const {
        return find(name, includingPath);
    }
    // Null when the reading is not bounded so.
    ReadingAllowance* readingAllowance() const { return allowance.get(); }

private:
    IncludeFind find;
    std::shared_ptr<ReadingAllowance> allowance;
};

} // namespace ostrel
