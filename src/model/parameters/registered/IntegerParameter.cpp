/*
 * Keeps a whole number in the same 32-bit form the register uses, so writing and reading need no
 * scaling. Text and doubles are brought into the unsigned range before they are stored, while
 * register words are taken as they are. The column reader produces the doubles that single reads
 * would give and ends on the last sample.
 */
#include "model/parameters/registered/IntegerParameter.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "core/NumberText.h"

namespace ostrel {

IntegerParameter::IntegerParameter(int address) : Parameter(address, "") {}

ParameterCheckResult IntegerParameter::setAndCheck(const std::string& text) {
    if (!set(text)) {
        // The plain set leaves the old value on bad text; the reset to 0 belongs to this call
        // alone.
        value = 0;
        return {"", false};
    }
    return {"", true};
}

bool IntegerParameter::set(const std::string& text) {
    const auto n = number_text::toInt(text);
    if (!n) {
        return false;
    }
    // Text reaches at most 2147483647, the top of int; larger register values come from the double
    // overload or a read.
    value = *n < 0 ? 0u : static_cast<std::uint32_t>(*n);
    return true;
}

bool IntegerParameter::set(double x) {
    // Converting a NaN or out-of-range double to an unsigned integer is undefined, so these cases
    // must be handled before the cast. In range, 3.9 becomes 3.
    if (std::isnan(x) || x < 0) {
        value = 0;
    } else if (x > 4294967295.0) {
        value = 4294967295u;
    } else {
        value = static_cast<std::uint32_t>(x);
    }
    return true;
}

std::vector<Register> IntegerParameter::generateRegisters() const {
    return {Register{static_cast<std::uint32_t>(address), value}};
}

void IntegerParameter::read(const std::vector<Register>& registers) {
    for (const Register& reg : registers) {
        fastRead(reg);
    }
}

void IntegerParameter::fastRead(const Register& reg) {
    if (matches(reg)) {
        value = reg.value;
    }
}

void IntegerParameter::readColumn(std::uint32_t registerAddress, const std::uint32_t* raw, std::size_t n, double* out) {
    if (n == 0) {
        return;
    }
    if (!matches(Register{registerAddress, 0})) {
        std::fill(out, out + n, getDouble());
        return;
    }
    // Four at a time: unsigned words as doubles, exactly, by way of the signed range.
    using Doubles4 = double __attribute__((vector_size(32)));
    using Ints4 = std::int32_t __attribute__((vector_size(16)));
    std::size_t i = 0;
    for (; i + 4 <= n; i += 4) {
        Ints4 words;
        std::memcpy(&words, raw + i, sizeof words);
        // Flipping the top bit subtracts 2^31 in signed terms, and the addition restores it: 5
        // becomes -2147483643, then 5.0 again.
        words ^= static_cast<std::int32_t>(0x80000000u);
        const Doubles4 values = __builtin_convertvector(words, Doubles4) + 2147483648.0;
        std::memcpy(out + i, &values, sizeof values);
    }
    // Handles the zero to three samples left over.
    for (; i < n; ++i) {
        out[i] = raw[i];
    }
    value = raw[n - 1];
}

} // namespace ostrel
