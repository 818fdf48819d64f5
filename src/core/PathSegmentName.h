#pragma once

#include <cstddef>
#include <string_view>

namespace path_segment_detail {

// Walks the text as UTF-8 (shortest forms only, no surrogates, nothing above U+10FFFF, no noncharacter such as
// U+FFFF, which the YAML writer replaces); false at the first byte that breaks it, or at a control character
// (U+0000 to U+001F, U+007F to U+009F) when those are not allowed.
inline bool scanUtf8(std::string_view text, bool allowControls) {
    std::size_t at = 0;
    while (at < text.size()) {
        const auto lead = static_cast<unsigned char>(text[at]);
        if (lead < 0x80) {
            if (!allowControls && (lead < 0x20 || lead == 0x7F)) {
                return false;
            }
            ++at;
            continue;
        }
        std::size_t length = 0;
        char32_t code = 0;
        char32_t smallest = 0;
        if (lead >= 0xC2 && lead <= 0xDF) {
            length = 2, code = lead & 0x1F, smallest = 0x80;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            length = 3, code = lead & 0x0F, smallest = 0x800;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            length = 4, code = lead & 0x07, smallest = 0x10000;
        } else {
            return false; // a continuation byte in front, an overlong lead, or beyond U+10FFFF
        }
        if (text.size() - at < length) {
            return false;
        }
        for (std::size_t i = 1; i < length; ++i) {
            const auto next = static_cast<unsigned char>(text[at + i]);
            if ((next & 0xC0) != 0x80) {
                return false;
            }
            code = (code << 6) | (next & 0x3F);
        }
        if (code < smallest || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) {
            return false; // overlong, out of range, or a surrogate
        }
        if ((code & 0xFFFE) == 0xFFFE || (code >= 0xFDD0 && code <= 0xFDEF)) {
            return false; // a noncharacter
        }
        if (!allowControls && code <= 0x9F) {
            return false; // a C1 control character
        }
        at += length;
    }
    return true;
}

} // namespace path_segment_detail

// Whether the text is valid UTF-8 of characters: shortest forms only, no surrogates, nothing above U+10FFFF, no
// noncharacter (U+FDD0 to U+FDEF, and the last two code points of every plane).
inline bool isValidUtf8(std::string_view text) {
    return path_segment_detail::scanUtf8(text, true);
}

// Whether the text is valid UTF-8 without a control character (U+0000 to U+001F, U+007F to U+009F). Every name the
// studio stores must be: the files escape anything else, so such a name would not come back as it was written,
// and it could not be shown on one line.
inline bool isPlainText(std::string_view text) {
    return path_segment_detail::scanUtf8(text, false);
}

// Whether a name typed for a project or resource may become one segment of a file path. A name that is empty, "."
// or "..", or that holds a separator ('/' or a backslash, which the file layer turns into '/'), would name a
// different place than the one folder or file it is meant to; a name that is not plain text (a NUL, a line break,
// invalid UTF-8) could not be written, shown or typed back as it is. Both are refused.
inline bool isValidPathSegmentName(std::string_view name) {
    if (name.empty() || name == "." || name == ".." || !isPlainText(name)) {
        return false;
    }
    return name.find_first_of("/\\") == std::string_view::npos;
}
