#include "core/TextShortening.h"

namespace {

bool isContinuationByte(char c) {
    return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}

} // namespace

std::size_t utf8PrefixLength(std::string_view text, std::size_t maxBytes) {
    if (text.size() <= maxBytes) {
        return text.size();
    }
    // The byte after the cut belongs to the character being cut; step back to that character's first byte.
    std::size_t cut = maxBytes;
    for (int steps = 0; steps < 3 && cut > 0 && isContinuationByte(text[cut]); ++steps) {
        --cut;
    }
    if (isContinuationByte(text[cut])) {
        // Not UTF-8 here: no lead byte within a character's reach, so the budget is used as it stands.
        return maxBytes;
    }
    return cut;
}

std::string shortenText(std::string_view text, std::size_t maxBytes, std::string_view marker) {
    if (text.size() <= maxBytes) {
        return std::string(text);
    }
    std::string shortened(text.substr(0, utf8PrefixLength(text, maxBytes)));
    shortened += marker;
    return shortened;
}
