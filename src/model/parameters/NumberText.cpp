/*
 * Parses through the C library's functions that take an explicit locale, and formats through
 * std::to_chars, which uses none.
 */
#include "model/parameters/NumberText.h"

#include <array>
#include <cerrno>
#include <charconv>
#include <climits>
#include <clocale>
#include <cstdlib>
#include <locale.h>

namespace ostrel::number_text {

namespace {

// Created on first use and kept for the life of the process.
locale_t cLocale() {
    static const locale_t locale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    return locale;
}

} // namespace

std::optional<double> toDouble(const std::string& text) {
    const char* begin = text.c_str();
    char* end = nullptr;
    // A successful conversion leaves errno alone, so an ERANGE from an earlier call would
    // otherwise reject a good number.
    errno = 0;
    const double x = strtod_l(begin, &end, cLocale());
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
    // Where long is 64 bits wide, 3000000000 converts without ERANGE and only the int bounds
    // refuse it.
    if (end == begin || errno == ERANGE || x < INT_MIN || x > INT_MAX) {
        return std::nullopt;
    }
    return static_cast<int>(x);
}

std::string fixed(double x, int decimals) {
    // The largest double has 309 digits before the point, so with sign and point 89 decimals still
    // fit.
    std::array<char, 400> buffer{};
    auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), x, std::chars_format::fixed, decimals);
    return std::string(buffer.data(), result.ptr);
}

} // namespace ostrel::number_text
