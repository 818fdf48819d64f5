#include "core/NumberText.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <climits>
#include <clocale>
#include <cmath>
#include <cstdlib>
#include <iterator>
#include <limits>
#include <locale.h>
#include <string_view>

namespace ostrel::number_text {

namespace {

// Created on the first call and kept for the rest of the run.
locale_t cLocale() {
    static const locale_t locale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    return locale;
}

std::string written(double x, std::chars_format format, int precision) {
    // A negative precision would shrink the buffer size computed next.
    precision = std::max(precision, 0);
    // Room for every digit of the largest double, its sign, point and exponent, and the decimals asked for.
    std::string text(static_cast<std::size_t>(std::numeric_limits<double>::max_exponent10 + 16 + precision), '\0');
    const auto result = std::to_chars(text.data(), text.data() + text.size(), x, format, precision);
    text.resize(static_cast<std::size_t>(result.ptr - text.data()));
    return text;
}

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

std::string_view trimmed(std::string_view text) {
    const auto space = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; };
    while (!text.empty() && space(text.front())) {
        text.remove_prefix(1);
    }
    while (!text.empty() && space(text.back())) {
        text.remove_suffix(1);
    }
    return text;
}

// Digits from `at`; returns how many.
std::size_t skipDigits(std::string_view text, std::size_t& at) {
    const std::size_t start = at;
    while (at < text.size() && isDigit(text[at])) {
        ++at;
    }
    return at - start;
}

// An optional sign, digits with at most one `separator` (digits on at least one side), an optional exponent when
// `exponent`, and nothing else.
bool isNumberText(std::string_view text, char separator, bool exponent) {
    // `at` moves over each part in turn, and the text matches only if it ends at the last
    // character. "5." and "-.5" pass; "." fails for want of a digit, "1e" for want of an exponent
    // digit, and "2.5 mm" because text is left over.
    std::size_t at = 0;
    if (at < text.size() && (text[at] == '+' || text[at] == '-')) {
        ++at;
    }
    std::size_t digits = skipDigits(text, at);
    if (at < text.size() && text[at] == separator) {
        ++at;
        digits += skipDigits(text, at);
    }
    if (digits == 0) {
        return false;
    }
    if (exponent && at < text.size() && (text[at] == 'e' || text[at] == 'E')) {
        ++at;
        if (at < text.size() && (text[at] == '+' || text[at] == '-')) {
            ++at;
        }
        if (skipDigits(text, at) == 0) {
            return false;
        }
    }
    return at == text.size();
}

// Whether the text would be a number with commas where the studio writes a point or nothing: "2,5", "1,000.5".
bool looksLikeCommaNumber(std::string_view text) {
    if (text.find(',') == std::string_view::npos) {
        return false;
    }
    // Two readings are tried: every comma as a point, and every comma dropped. "2,5" passes as
    // "2.5"; "1,000.5" fails as "1.000.5" but passes as "1000.5".
    std::string withPoints(text);
    std::string withoutCommas;
    for (char& c : withPoints) {
        if (c == ',') {
            c = '.';
        } else {
            withoutCommas += c;
        }
    }
    return isNumberText(withPoints, '.', true) || isNumberText(withoutCommas, '.', true);
}

// The typed text as a message quotes it: long texts are cut.
std::string quoted(std::string_view text) {
    constexpr std::size_t kLongest = 40;
    if (text.size() <= kLongest) {
        return "\"" + std::string(text) + "\"";
    }
    return "\"" + std::string(text.substr(0, kLongest)) + "...\"";
}

std::string notANumber(std::string_view text) {
    if (text.empty()) {
        return "Enter a number.";
    }
    if (looksLikeCommaNumber(text)) {
        return quoted(text) +
               " is not a number: use a point as the decimal separator (as in 2.5) and no digit grouping.";
    }
    return quoted(text) + " is not a number.";
}

} // namespace

double cStrtod(const char* text, char** end) {
    return strtod_l(text, end, cLocale());
}

std::optional<double> toDouble(const std::string& text) {
    const char* begin = text.c_str();
    char* end = nullptr;
    // strtod sets errno only on failure and never clears it, so an older ERANGE would otherwise be
    // taken for this call's.
    errno = 0;
    const double x = cStrtod(begin, &end);
    if (end == begin || errno == ERANGE) {
        return std::nullopt;
    }
    return x;
}

std::optional<int> toInt(const std::string& text) {
    const char* begin = text.c_str();
    char* end = nullptr;
    errno = 0;
    const long x = strtol_l(begin, &end, 10, cLocale());
    // The int limits matter where long is wider than int: 3000000000 then converts without ERANGE
    // but is still refused.
    if (end == begin || errno == ERANGE || x < INT_MIN || x > INT_MAX) {
        return std::nullopt;
    }
    return static_cast<int>(x);
}

TypedNumber readTypedNumber(const std::string& text) {
    const std::string_view number = trimmed(text);
    if (!isNumberText(number, '.', true)) {
        return {std::nullopt, notANumber(number)};
    }
    // The view may end before trailing white space and has no terminator of its own, while strtod
    // needs one.
    const std::string copy(number);
    char* end = nullptr;
    errno = 0;
    const double x = cStrtod(copy.c_str(), &end);
    if (end != copy.c_str() + copy.size()) {
        return {std::nullopt, notANumber(number)};
    }
    if (errno == ERANGE || !std::isfinite(x)) {
        // strtod says ERANGE for a result too large for a double, and for one too close to zero to keep its digits.
        return {std::nullopt,
                quoted(number) + (std::fabs(x) > 1.0 ? " is too large a number." : " is too close to zero.")};
    }
    return {x, {}};
}

TypedWholeNumber readTypedWholeNumber(const std::string& text) {
    const std::string_view number = trimmed(text);
    if (!isNumberText(number, '.', true)) {
        return {std::nullopt, notANumber(number)};
    }
    // The check above has already refused any text holding a NUL, so this separator can never
    // match and only a sign and digits pass.
    if (!isNumberText(number, '\0', false)) {
        // Only picks the message: "2.0" and "1e3" have whole values and get the hint to use
        // digits, while "2.5" and the out-of-range "1e999" do not.
        const std::optional<double> x = readTypedNumber(text).value;
        return {std::nullopt,
                quoted(number) + (x && *x == std::trunc(*x) ? " is not a whole number: write it in digits only."
                                                            : " is not a whole number.")};
    }
    const std::string copy(number);
    char* end = nullptr;
    errno = 0;
    const long long x = strtoll_l(copy.c_str(), &end, 10, cLocale());
    // The text is known to be digits with an optional sign, so what can fail here is the range, in
    // either direction: 9223372036854775808 is one too many.
    if (errno == ERANGE || end != copy.c_str() + copy.size()) {
        return {std::nullopt, quoted(number) + " is too large a number."};
    }
    return {static_cast<std::int64_t>(x), {}};
}

std::string fixed(double x, int decimals) {
    return written(x, std::chars_format::fixed, decimals);
}

std::string general(double x, int precision) {
    return written(x, std::chars_format::general, precision);
}

std::string shortest(double x) {
    // The shortest form of a double takes at most 24 characters, as in "-2.2250738585072014e-308",
    // so the result always fits.
    char text[64];
    const auto result = std::to_chars(std::begin(text), std::end(text), x);
    return std::string(text, result.ptr);
}

} // namespace ostrel::number_text
