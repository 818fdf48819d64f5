/*
 * Turns the spelling of integer and character constants into 64-bit values, or into a message that
 * says why it cannot. Both readers report through the returned string, empty on success, and write
 * to the value only once the whole text has been accepted. Integers go through a split into base,
 * digits and suffix; characters through escapeValue when they begin with a backslash. Anything
 * whose value would depend on the compiler is refused rather than guessed.
 */
#include "model/sources/c/CConstants.h"

#include <algorithm>
#include <limits>

namespace ostrel::c_source {

namespace {

// Accepts hexadecimal digits whatever the base, so callers have to compare the result with their
// base; -1 means no digit at all.
int digitValue(char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    return -1;
}

bool isUnsignedMark(char c) {
    return c == 'u' || c == 'U';
}

// u or U before or after l, L, ll or LL, or either alone, or nothing.
bool isIntegerSuffix(std::string_view suffix, bool& isUnsigned) {
    isUnsigned = false;
    // One mark is taken from one end only, so ul and lu both leave l, while ulu leaves lu and is
    // refused. Mixed case such as lL matches none of the spellings below.
    if (!suffix.empty() && isUnsignedMark(suffix.front())) {
        isUnsigned = true;
        suffix.remove_prefix(1);
    } else if (!suffix.empty() && isUnsignedMark(suffix.back())) {
        isUnsigned = true;
        suffix.remove_suffix(1);
    }
    return suffix.empty() || suffix == "l" || suffix == "L" || suffix == "ll" || suffix == "LL";
}

const char* baseName(unsigned base) {
    return base == 8 ? "octal" : base == 2 ? "binary" : base == 16 ? "hexadecimal" : "decimal";
}

// The value of the escape sequence behind the backslash at `at`, and past it; -1 for an escape C does not know.
int64_t escapeValue(std::string_view body, std::size_t& at) {
    // Needs a character behind the backslash; the caller makes sure that the body has at least
    // two.
    const char c = body[at + 1];
    at += 2;
    switch (c) {
    case 'n':
        return '\n';
    case 't':
        return '\t';
    case 'v':
        return '\v';
    case 'b':
        return '\b';
    case 'r':
        return '\r';
    case 'f':
        return '\f';
    case 'a':
        return '\a';
    case 'e':
    case 'E':
        return 27; // escape, as the GNU compilers read it
    case '\\':
    case '?':
    case '\'':
    case '"':
        return c;
    default:
        break;
    }
    int64_t value = 0;
    if (c >= '0' && c <= '7') {
        value = c - '0';
        // At most two more digits belong to an octal escape: \101 gives 1, then 8, then 65, and a
        // fourth digit would be left over as a character of its own.
        for (int more = 0; more < 2 && at < body.size() && body[at] >= '0' && body[at] <= '7'; ++more) {
            value = value * 8 + (body[at++] - '0');
        }
        return value;
    }
    if (c == 'x' && at < body.size() && digitValue(body[at]) >= 0) {
        while (at < body.size() && digitValue(body[at]) >= 0) {
            // Hexadecimal escapes have no length limit, so the value is held at 2 to the power of
            // 32. That keeps the multiplication from overflowing and still leaves the value far
            // above the 128 the caller refuses.
            value = std::min<int64_t>(value * 16 + digitValue(body[at++]), int64_t{1} << 32);
        }
        return value;
    }
    return -1;
}

} // namespace

std::string readIntegerConstant(std::string_view text, IntegerValue& value) {
    unsigned base = 10;
    std::size_t pos = 0;
    if (text.size() >= 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        base = 16;
        pos = 2;
    } else if (text.size() >= 2 && text[0] == '0' && (text[1] == 'b' || text[1] == 'B')) {
        base = 2;
        pos = 2;
    } else if (text[0] == '0') {
        base = 8;
    }
    const std::size_t digitsStart = pos;
    // Outside hexadecimal, all of 0 to 9 are taken, even those too large for the base. So 09.5 can
    // still be seen as a floating constant, and 09 is reported for its digit 9 rather than for a
    // strange suffix.
    while (pos < text.size() && digitValue(text[pos]) >= 0 && (base == 16 || digitValue(text[pos]) < 10)) {
        ++pos;
    }
    const std::string_view digits = text.substr(digitsStart, pos - digitsStart);
    const std::string_view suffix = text.substr(pos);
    const char first = suffix.empty() ? '\0' : suffix.front();
    // In hexadecimal an e is a digit, so only p starts an exponent there: 0x1e is 30, but 1e3 is
    // floating.
    const bool exponent = base == 16 ? (first == 'p' || first == 'P') : (first == 'e' || first == 'E');
    if (text[0] == '.' || first == '.' || exponent) {
        return "floating constant " + std::string(text);
    }
    bool isUnsigned = false;
    if (digits.empty() || !isIntegerSuffix(suffix, isUnsigned)) {
        return "invalid integer constant " + std::string(text);
    }
    uint64_t bits = 0;
    for (const char c : digits) {
        const auto digit = static_cast<uint64_t>(digitValue(c));
        if (digit >= base) {
            return std::string("invalid digit ") + c + " in " + baseName(base) + " constant " + std::string(text);
        }
        // Asks before multiplying whether bits * base + digit would still fit. For
        // 18446744073709551616 the last step has bits 1844674407370955161 and digit 6; the limit
        // is 1844674407370955160, so it is refused.
        if (bits > (std::numeric_limits<uint64_t>::max() - digit) / base) {
            return "integer constant " + std::string(text) + " is too large";
        }
        bits = bits * base + digit;
    }
    value.bits = bits;
    value.isUnsigned = isUnsigned || bits > static_cast<uint64_t>(std::numeric_limits<int64_t>::max());
    return {};
}

std::string readCharacterConstant(std::string_view text, IntegerValue& value) {
    const std::size_t quote = text.find('\'');
    const std::string_view body = text.substr(quote + 1, text.size() - quote - 2);
    if (body.empty()) {
        return "empty character constant " + std::string(text);
    }
    std::size_t at = 0;
    int64_t character = 0;
    if (body[0] == '\\' && body.size() >= 2) {
        character = escapeValue(body, at);
        if (character < 0) {
            return "unknown escape in character constant " + std::string(text);
        }
    } else {
        character = static_cast<unsigned char>(body[0]);
        at = 1;
    }
    // Characters left over mean a constant such as 'ab', and a value from 128 on, such as '\x80',
    // depends on the sign of char.
    if (at != body.size() || character >= 128) {
        return "the value of character constant " + std::string(text) + " depends on the compiler";
    }
    value.bits = static_cast<uint64_t>(character);
    value.isUnsigned = false;
    return {};
}

} // namespace ostrel::c_source
