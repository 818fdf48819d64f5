/*
 * Maps a real quantity to a 32-bit fixed-point register and back. Going out, real_to_std applies
 * the optional inversion, scale and offset, and encode multiplies by 65535, rounds and wraps to 32
 * bits; bin_to_std and std_to_real undo this. Setting a value checks its range and stores what the
 * register can represent, not the number given. fastRead and readColumn skip that check and store
 * the decoded word directly, with readColumn using vector code picked for the processor.
 */
#include "model/parameters/registered/QFloatParameter.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <iomanip>
#include <locale>
#include <sstream>
#include <utility>

#include "core/Logger.h"
#include "core/NumberText.h"
#include "model/parameters/DoubleToExponential.h"

namespace ostrel {

namespace {

// The standard range of a register: signed ±(2^31 − 1)/65535, mirrored; unsigned 0 to (2^32 − 1)/65535.
constexpr double kSignedStdLimit = 2147483647.0 / 65535.0;
// This division comes out at exactly 65537.
constexpr double kUnsignedStdLimit = 4294967295.0 / 65535.0;
constexpr double kTwoTo32 = 4294967296.0;

// std_to_real(bin_to_std(raw)) for a column of raw values, eight at a time. Each step is the same IEEE operation as the
// scalar one, so every value is bit for bit what fastRead gives.
using Doubles8 = double __attribute__((vector_size(64)));
using Ints8 = std::int32_t __attribute__((vector_size(32)));

// Sign and inversion are template arguments, so the loop holds no branch on them. Forced inlining
// puts the body into each caller, where it is compiled for that caller's instruction set.
template <bool Signed, bool Inverted>
inline __attribute__((always_inline)) void convertColumnAs(const std::uint32_t* raw, std::size_t n, double* out,
                                                           double offset, double scale) {
    std::size_t i = 0;
    for (; i + 8 <= n; i += 8) {
        Ints8 words;
        // memcpy avoids any alignment demand on raw and reinterprets the bits as signed words.
        std::memcpy(&words, raw + i, sizeof words);
        Doubles8 r;
        if constexpr (Signed) {
            r = __builtin_convertvector(words, Doubles8);
        } else {
            // Unsigned words as doubles, exactly: shifted into the signed range and back.
            words ^= static_cast<std::int32_t>(0x80000000u);
            r = __builtin_convertvector(words, Doubles8) + 2147483648.0;
        }
        Doubles8 t = (r / 65535.0 - offset) / scale;
        if constexpr (Inverted) {
            t = 1.0 / t;
        }
        std::memcpy(out + i, &t, sizeof t);
    }
    // The remainder after the blocks of eight: 19 samples make two blocks and three single steps.
    for (; i < n; ++i) {
        const double r = Signed ? static_cast<double>(static_cast<std::int32_t>(raw[i])) : static_cast<double>(raw[i]);
        const double t = (r / 65535.0 - offset) / scale;
        out[i] = Inverted ? 1 / t : t;
    }
}

void convertColumnPortable(const std::uint32_t* raw, std::size_t n, double* out, double offset, double scale,
                           bool isSigned, bool inverted) {
    if (isSigned) {
        inverted ? convertColumnAs<true, true>(raw, n, out, offset, scale)
                 : convertColumnAs<true, false>(raw, n, out, offset, scale);
    } else {
        inverted ? convertColumnAs<false, true>(raw, n, out, offset, scale)
                 : convertColumnAs<false, false>(raw, n, out, offset, scale);
    }
}

using ColumnConversion = void (*)(const std::uint32_t*, std::size_t, double*, double, double, bool, bool);

#if defined(__x86_64__) && defined(__GNUC__)
// Where the processor has them, wider divisions go faster: each width doubles the rate. Chosen at the first call
// rather than by the loader, which would run the choice before a sanitizer's runtime is up.
__attribute__((target("avx2"))) void convertColumnAvx2(const std::uint32_t* raw, std::size_t n, double* out,
                                                       double offset, double scale, bool isSigned, bool inverted) {
    if (isSigned) {
        inverted ? convertColumnAs<true, true>(raw, n, out, offset, scale)
                 : convertColumnAs<true, false>(raw, n, out, offset, scale);
    } else {
        inverted ? convertColumnAs<false, true>(raw, n, out, offset, scale)
                 : convertColumnAs<false, false>(raw, n, out, offset, scale);
    }
}

// Must run only on a processor with these instructions; chooseColumnConversion tests for them
// first.
__attribute__((target("avx512f"))) void convertColumnAvx512(const std::uint32_t* raw, std::size_t n, double* out,
                                                            double offset, double scale, bool isSigned, bool inverted) {
    if (isSigned) {
        inverted ? convertColumnAs<true, true>(raw, n, out, offset, scale)
                 : convertColumnAs<true, false>(raw, n, out, offset, scale);
    } else {
        inverted ? convertColumnAs<false, true>(raw, n, out, offset, scale)
                 : convertColumnAs<false, false>(raw, n, out, offset, scale);
    }
}

ColumnConversion chooseColumnConversion() {
    __builtin_cpu_init();
    // The wider set is asked for first, because processors that have it support AVX2 as well.
    if (__builtin_cpu_supports("avx512f")) {
        return &convertColumnAvx512;
    }
    if (__builtin_cpu_supports("avx2")) {
        return &convertColumnAvx2;
    }
    return &convertColumnPortable;
}
#else
ColumnConversion chooseColumnConversion() {
    return &convertColumnPortable;
}
#endif

void convertColumn(const std::uint32_t* raw, std::size_t n, double* out, double offset, double scale, bool isSigned,
                   bool inverted) {
    // A function-local static is initialised once, even with several threads calling, so the
    // processor is queried a single time.
    static const ColumnConversion conversion = chooseColumnConversion();
    conversion(raw, n, out, offset, scale, isSigned, inverted);
}

} // namespace

// A scale of 0 is replaced by 1, since std_to_real divides by it. The limits are found by
// converting both ends of the register range, which needs the members above already set.
QFloatParameter::QFloatParameter(int address, std::string name, double scale, double offset, bool inverted,
                                 bool isSigned)
    : Parameter(address, std::move(name)), scale(scale == 0 ? 1.0 : scale), offset(offset), inverted(inverted),
      isSigned(isSigned) {
    const double low = isSigned ? -kSignedStdLimit : 0.0;
    const double high = isSigned ? kSignedStdLimit : kUnsignedStdLimit;
    const double a = std_to_real(low);
    const double b = std_to_real(high);
    // Inversion or a negative scale can swap the ends. For an inverted unsigned parameter with
    // scale 1 and offset 0 they become infinity and 1/65537.
    max = std::max(a, b);
    min = std::min(a, b);
}

ParameterCheckResult QFloatParameter::setAndCheck(const std::string& text) {
    const auto x = number_text::toDouble(text);
    if (!x) {
        return {"Format error", false};
    }
    // A number out of range is refused and the stored value stays; it is not clamped.
    if (!rangeOk(*x)) {
        return {"Updated to available resolution", false};
    }
    set(*x);
    return {"", true};
}

std::string QFloatParameter::getString() const {
    // Infinity equals its own floor, so it takes this branch too.
    if (value == std::floor(value)) {
        return number_text::fixed(value, 1);
    }
    return doubleToExponential(value);
}

bool QFloatParameter::set(const std::string& text) {
    const auto x = number_text::toDouble(text);
    return x && set(*x);
}

bool QFloatParameter::set(double x) {
    if (!rangeOk(x)) {
        return false;
    }
    // With scale 1 and offset 0, 0.25 becomes 16383.75, is rounded to 16384 and is stored as about
    // 0.2500038, just what a read-back would give.
    value = discretize(x);
    return true;
}

std::vector<Register> QFloatParameter::generateRegisters() const {
    return {Register{static_cast<std::uint32_t>(address), encode(real_to_std(value))}};
}

void QFloatParameter::read(const std::vector<Register>& registers) {
    for (const Register& reg : registers) {
        // This path goes through set, so a decoded value outside the limits is dropped. A signed
        // register holding 0x80000000 lies one step below the mirrored minimum and, at scale 1 and
        // offset 0 without inversion, leaves the value unchanged.
        if (matches(reg)) {
            set(std_to_real(bin_to_std(reg.value)));
        }
    }
}

// Stores the decoded value without the range check of read. An inverted parameter with offset 0
// becomes infinite on a raw 0.
void QFloatParameter::fastRead(const Register& reg) {
    if (matches(reg)) {
        value = std_to_real(bin_to_std(reg.value));
    }
}

void QFloatParameter::readColumn(std::uint32_t registerAddress, const std::uint32_t* raw, std::size_t n, double* out) {
    if (n == 0) {
        return;
    }
    if (!matches(Register{registerAddress, 0})) {
        std::fill(out, out + n, value);
        return;
    }
    // The conversion of bin_to_std and std_to_real as this class defines them.
    convertColumn(raw, n, out, offset, scale, isSigned, inverted);
    // The parameter ends on the newest sample, as if fastRead had seen each in order.
    value = out[n - 1];
}

bool QFloatParameter::rangeOk(double x) const {
    // NaN fails both comparisons and is refused.
    return min <= x && x <= max;
}

double QFloatParameter::real_to_std(double x) const {
    // Inversion comes first here and last in std_to_real; the two must stay exact mirrors or
    // discretize would drift from the register.
    return (inverted ? 1 / x : x) * scale + offset;
}

double QFloatParameter::std_to_real(double s) const {
    const double t = (s - offset) / scale;
    return inverted ? 1 / t : t;
}

double QFloatParameter::discretize(double x) const {
    return std_to_real(bin_to_std(encode(real_to_std(x))));
}

double QFloatParameter::std_to_bin(double s) const {
    // Inverting 0 gives infinity, which is written as register 0.
    if (!std::isfinite(s)) {
        return 0.0;
    }
    // Halves round upward, also below zero: -2.5 becomes -2.
    return std::floor(s * 65535.0 + 0.5);
}

double QFloatParameter::xxxbin_to_std(double raw) const {
    double r = std::fmod(std::trunc(raw), kTwoTo32);
    if (r < 0) {
        r += kTwoTo32;
    }
    if (isSigned && r >= kTwoTo32 / 2) {
        r -= kTwoTo32;
    }
    const double s = r / 65535.0;
    log << DEBUG << " bin_to_std " << s << std::endl;
    return s;
}

double QFloatParameter::bin_to_std(unsigned raw) const {
    if (isSigned) {
        // The cast reads the word as two's complement, so 0xFFFFFFFF is -1/65535.
        return static_cast<std::int32_t>(raw) / 65535.0;
    }
    return raw / 65535.0;
}

std::string QFloatParameter::xgetString() const {
    std::ostringstream out;
    out.imbue(std::locale::classic());
    out << value;
    std::string text = out.str();
    if (text.find_first_of(".eEni") == std::string::npos) {
        return text + ".0";
    }
    const auto point = text.find('.');
    if (point != std::string::npos && text.find_first_of("eE") == std::string::npos) {
        const auto lastDigit = text.find_last_not_of('0');
        text.erase(std::max(lastDigit, point + 1) + 1);
    }
    return text;
}

std::uint32_t QFloatParameter::encode(double s) const {
    // Low 32 bits of the (possibly negative) integer, taken without leaving the double range.
    double r = std::fmod(std_to_bin(s), kTwoTo32);
    // fmod keeps the sign, and a negative double must not be cast to unsigned. For s = -1 the
    // -65535 becomes 4294901761, its two's complement word.
    if (r < 0) {
        r += kTwoTo32;
    }
    return static_cast<std::uint32_t>(r);
}

} // namespace ostrel
