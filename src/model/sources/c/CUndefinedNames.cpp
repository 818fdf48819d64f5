/*
 * Collects facts while a source is read and weighs them when a condition asks about a name.
 * noteFile gathers the reserved names that the text itself defines, and noteUnread keeps the
 * earliest index of each sort of unread include. whyUnknown then settles reserved names by the
 * first set alone, and other names by the earliest include that could define them. The answer
 * therefore depends on what was noted before the question.
 */
#include "model/sources/c/CUndefinedNames.h"

#include <algorithm>

#include "model/sources/c/CSourceText.h"
#include "model/sources/c/CStandard.h"

namespace ostrel::c_source {

void UndefinedNames::noteFile(std::string_view text) {
    for (std::size_t line = 0; line < text.size();) {
        const std::size_t end = std::min(text.find('\n', line), text.size());
        std::size_t at = skipLineBlanks(text, line);
        if (at < end && (text[at] == '#' || text.substr(at, 2) == "%:")) {
            at = skipLineBlanks(text, at + (text[at] == '#' ? 1 : 2));
            // The second test rejects longer words such as defined, whose identifier runs past the
            // six characters.
            if (text.substr(at, 6) == "define" && skipIdentifier(text, at) == at + 6) {
                const std::size_t start = skipLineBlanks(text, at + 6);
                const std::string_view name = text.substr(start, skipIdentifier(text, start) - start);
                if (isReservedName(name)) {
                    ownReservedNames.emplace(name);
                }
            }
        }
        line = end + 1;
    }
}

void UndefinedNames::noteUnread(std::size_t index, const std::string& header) {
    if (header.empty()) {
        // npos stands for none yet and is the largest index, so the minimum keeps the first one
        // noted.
        firstUnreadFile = std::min(firstUnreadFile, index);
    } else if (!isStandardHeader(header)) {
        firstOtherHeader = std::min(firstOtherHeader, index);
    } else if (!standardHeaders.contains(header)) {
        standardHeaders.emplace(header, index);
    }
}

std::string UndefinedNames::whyUnknown(std::string_view name, const CompiledLines& unit) const {
    // Must come before the reserved test, which __cplusplus would also pass.
    if (isNeverPredefined(name)) {
        return {};
    }
    if (isReservedName(name)) {
        return ownReservedNames.contains(name) ? std::string()
                                               : "a name reserved to the compiler, whose meaning is not known here";
    }
    // The first include behind which the name may be defined.
    std::size_t system = firstOtherHeader != npos && headerMayDefine("", name) ? firstOtherHeader : npos;
    // The map has no fixed order, so the smallest index is sought and not the first match.
    for (const auto& [header, index] : standardHeaders) {
        if (index < system && headerMayDefine(header, name)) {
            system = index;
        }
    }
    if (firstUnreadFile != npos && firstUnreadFile < system) {
        const UnreadInclude& file = unit.unreadIncludes[firstUnreadFile];
        return "which " + unit.directiveOf(file) + " (" + unit.whereIs(file) +
               ") may define; it is not read: " + std::string(file.why);
    }
    if (system != npos) {
        const UnreadInclude& header = unit.unreadIncludes[system];
        return "which " + unit.directiveOf(header) + " (" + unit.whereIs(header) +
               ") may define; system headers are not read here";
    }
    return {};
}

} // namespace ostrel::c_source
