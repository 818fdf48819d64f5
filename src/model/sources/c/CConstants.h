#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// The integer and character constants of C's #if conditions.
namespace ostrel::c_source {

// A value of the preprocessor's arithmetic: 64 bits, signed (intmax_t) or unsigned (uintmax_t).
struct IntegerValue {
    uint64_t bits = 0;
    bool isUnsigned = false;

    bool isZero() const { return bits == 0; }
    bool isNegative() const { return !isUnsigned && static_cast<int64_t>(bits) < 0; }
};

// Reads a preprocessing number as an integer constant: decimal, octal (a leading 0), hexadecimal (0x) or binary (0b)
// digits, then a suffix of u and l, ul, ll, ull in either order and case (ll as ll or LL). It is unsigned with a u or
// when it does not fit a signed value. Returns why it is no integer constant, or empty.
std::string readIntegerConstant(std::string_view text, IntegerValue& value);

// Reads a character constant (with or without the prefix L, u, U or u8) of one character, plain or escaped, whose
// value is below 128: its value does not depend on whether the compiler's char is signed, nor on how it packs several
// characters into one constant. Returns why it is not read, or empty.
std::string readCharacterConstant(std::string_view text, IntegerValue& value);

} // namespace ostrel::c_source
