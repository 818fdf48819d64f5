#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

#include "model/sources/c/CConditionals.h"
#include "model/sources/c/CMacros.h"

namespace ostrel::c_source {

// Decides whether a name that no macro stands for may be taken as undefined where a condition asks about it, from
// what the reading of a source has met so far: a name reserved to the compiler that no #define of the files read
// defines may be the compiler's (__cplusplus never is); behind an #include "file" that was not read, any name may be
// defined; behind an #include <header>, what the header may define (see headerMayDefine).
class UndefinedNames {
public:
    // A file begins to be read: the reserved names its #define lines define, in any group, are its own.
    void noteFile(std::string_view cleanText);
    // The unread include at `index` of the compiled lines' unread includes, a system header's when `header` is not
    // empty.
    void noteUnread(std::size_t index, const std::string& header);

    // Why `name` cannot be taken as undefined, or empty when it can.
    std::string whyUnknown(std::string_view name, const CompiledLines& unit) const;

private:
    static constexpr std::size_t npos = std::string_view::npos;

    std::unordered_set<std::string, NameHash, std::equal_to<>> ownReservedNames;
    // The first unread include of a file in quotes, of a header not in the standard library, and of each standard one.
    std::size_t firstUnreadFile = npos;
    std::size_t firstOtherHeader = npos;
    std::unordered_map<std::string, std::size_t> standardHeaders;
};

} // namespace ostrel::c_source
