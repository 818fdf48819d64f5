/*
 * Checks a signal's text with the parameter of its type, and forms the texts in which numbers are
 * stored and shown. The stored text keeps full precision, while the shown one is made for reading.
 */
#include "tabs/config/SignalValue.h"

#include <array>
#include <charconv>
#include <cmath>
#include <memory>

#include "model/ProjectSpec.h"
#include "model/parameters/ConfigParameter.h"
#include "model/parameters/DoubleToExponential.h"
#include "model/parameters/ParameterFactory.h"

namespace ostrel_algo {

SignalValueCheck checkSignalValue(const std::string& signal, const std::string& value, const ProjectSpec& spec) {
    SignalValueCheck check;
    // An unknown signal or a refused value returns with this text untouched.
    check.text = value;
    const auto found = spec.interface.signals.find(signal);
    if (found == spec.interface.signals.end()) {
        return check;
    }
    check.known = true;
    const ParameterFactory factory(spec);
    const std::unique_ptr<ostrel::ConfigParameter> parameter = factory.createConfigParameter(found->second.type, "");
    const ParameterCheckResult result = parameter->setAndCheck(value);
    check.message = result.message;
    const double held = parameter->getDouble();
    // A text the parameter accepts is still not ok when the number held is infinite or NaN.
    if (!result.ok || !std::isfinite(held)) {
        return check;
    }
    check.ok = true;
    // A held -0 is stored and shown as 0.
    check.number = held == 0 ? 0.0 : held;
    check.text = exactNumberText(check.number);
    return check;
}

std::string sanitizeSignal(const std::string& signal, const std::string& value, const ProjectSpec& spec) {
    return checkSignalValue(signal, value, spec).text;
}

std::string exactNumberText(double x) {
    std::array<char, 64> buffer{};
    // Without a format, to_chars writes the shortest text that reads back as the same double: 1.50
    // becomes "1.5" and 100000 becomes "1e+05". That takes at most 24 characters, so the buffer
    // suffices.
    const auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), x);
    return std::string(buffer.data(), result.ptr);
}

std::string shownNumber(double x) {
    // A held -0 shows as 0.
    return doubleToExponential(x == 0 ? 0.0 : x);
}

} // namespace ostrel_algo
