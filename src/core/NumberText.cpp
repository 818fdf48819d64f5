#include "core/NumberText.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <climits>
#include <clocale>
#include <cstdlib>
#include <limits>
#include <locale.h>

namespace ostrel::number_text {

namespace {

locale_t cLocale() {
    static const locale_t locale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    return locale;
}

std::string written(double x, std::chars_format format, int precision) {
    precision = std::max(precision, 0);
    // Room for every digit of the largest double, its sign, point and exponent, and the decimals asked for.
    std::string text(static_cast<std::size_t>(std::numeric_limits<double>::max_exponent10 + 16 + precision), '\0');
    const auto result = std::to_chars(text.data(), text.data() + text.size(), x, format, precision);
    text.resize(static_cast<std::size_t>(result.ptr - text.data()));
    return text;
}

} // namespace

double cStrtod(const char* text, char** end) {
    return strtod_l(text, end, cLocale());
}

std::optional<double> toDouble(const std::string& text) {
    const char* begin = text.c_str();
    char* end = nullptr;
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
    if (end == begin || errno == ERANGE || x < INT_MIN || x > INT_MAX) {
        return std::nullopt;
    }
    return static_cast<int>(x);
}

std::string fixed(double x, int decimals) {
    return written(x, std::chars_format::fixed, decimals);
}

std::string general(double x, int precision) {
    return written(x, std::chars_format::general, precision);
}

} // namespace ostrel::number_text
