#include "model/parameters/registered/QFloatParameter.h"

#include <algorithm>
#include <cmath>
#include <iomanip>
#include <locale>
#include <sstream>
#include <utility>

#include "core/Logger.h"
#include "model/parameters/DoubleToExponential.h"
#include "model/parameters/NumberText.h"

namespace ostrel {

namespace {

// The standard range of a register: signed ±(2^31 − 1)/65535, mirrored; unsigned 0 to (2^32 − 1)/65535.
constexpr double kSignedStdLimit = 2147483647.0 / 65535.0;
constexpr double kUnsignedStdLimit = 4294967295.0 / 65535.0;
constexpr double kTwoTo32 = 4294967296.0;

} // namespace

QFloatParameter::QFloatParameter(int address, std::string name, double scale, double offset, bool inverted,
                                 bool isSigned)
    : Parameter(address, std::move(name)), scale(scale == 0 ? 1.0 : scale), offset(offset), inverted(inverted),
      isSigned(isSigned) {
    const double low = isSigned ? -kSignedStdLimit : 0.0;
    const double high = isSigned ? kSignedStdLimit : kUnsignedStdLimit;
    const double a = std_to_real(low);
    const double b = std_to_real(high);
    max = std::max(a, b);
    min = std::min(a, b);
}

ParameterCheckResult QFloatParameter::setAndCheck(const std::string& text) {
    const auto x = number_text::toDouble(text);
    if (!x) {
        return {"Format error", false};
    }
    if (!rangeOk(*x)) {
        return {"Updated to available resolution", false};
    }
    set(*x);
    return {"", true};
}

std::string QFloatParameter::getString() const {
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
    value = discretize(x);
    return true;
}

std::vector<Register> QFloatParameter::generateRegisters() const {
    return {Register{static_cast<std::uint32_t>(address), encode(real_to_std(value))}};
}

void QFloatParameter::read(const std::vector<Register>& registers) {
    for (const Register& reg : registers) {
        if (matches(reg)) {
            set(std_to_real(bin_to_std(reg.value)));
        }
    }
}

void QFloatParameter::fastRead(const Register& reg) {
    if (matches(reg)) {
        value = std_to_real(bin_to_std(reg.value));
    }
}

bool QFloatParameter::rangeOk(double x) const {
    return min <= x && x <= max;
}

double QFloatParameter::real_to_std(double x) const {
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
    if (!std::isfinite(s)) {
        return 0.0;
    }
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
    if (r < 0) {
        r += kTwoTo32;
    }
    return static_cast<std::uint32_t>(r);
}

} // namespace ostrel
