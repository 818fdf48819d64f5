/*
 * Converts typed parameter values from text into raw 32-bit register values. A table gives each
 * fixed-point type one or more forms, and each form fills one register, so the table decides both
 * how many registers registerCount reports and how many values encode returns. BoolParameter and
 * Integer stand outside the table and take one register each. There is no state besides the
 * constant table.
 */
#include "RegisterEncoding.h"

#include <cmath>
#include <map>
#include <stdexcept>

#include "core/NumberText.h"

namespace build_service {

namespace {

// The value, or its reciprocal when inverted, is multiplied by scale and then by 65535. isSigned
// selects the range that is allowed before that last step.
struct FixedPoint {
    double scale;
    bool inverted;
    bool isSigned;
};

// Times 65535 this is 2147483647, the largest signed 32-bit value.
constexpr double signedLimit = 32768.49999237049;
// 65537 * 65535 is 4294967295, the largest unsigned 32-bit value, so a result within the limits
// always fits the register.
constexpr double unsignedLimit = 65537.0;
constexpr double simulationStep = 1e-8;

// The order of the forms is the order of the registers. Resistance holds the value first and its
// reciprocal second, so 2 becomes 131070 and 32768.
const std::map<std::string, std::vector<FixedPoint>>& fixedPointKinds() {
    static const std::map<std::string, std::vector<FixedPoint>> kinds{
        {"Voltage", {{1, false, true}}},
        {"Current", {{1, false, true}}},
        {"Resistance", {{1, false, false}, {1, true, false}}},
        {"Capacitance", {{0.00065535, true, false}}},
        {"Inductance", {{0.00065535, true, false}}},
        {"TurnsRatio", {{1, false, false}}},
        {"Time", {{1525.9021896696422, false, false}}},
        {"PhaseShift", {{0.002777777777777778, false, true}}},
        {"Gain", {{1, false, true}}},
        {"Offset", {{1, false, true}}},
        {"DutyCycle", {{1, false, false}}},
        {"SinePeriod",
         {{simulationStep * 411781.11547662853, true, false}, {1 / (simulationStep * 65535), false, false}}},
        {"Inertia", {{0.00065535, true, false}}},
        {"Friction", {{1, false, false}}},
        {"Torque", {{1, false, true}}},
        {"Flux", {{1, false, true}}},
    };
    return kinds;
}

std::optional<std::uint32_t> encodeFixedPoint(const FixedPoint& form, double x) {
    double standard = (form.inverted ? 1.0 / x : x) * form.scale;
    // Catches the reciprocal of 0, which is infinite, as well as NaN, which would slip through the
    // range comparisons below.
    if (!std::isfinite(standard)) {
        return std::nullopt;
    }
    double low = form.isSigned ? -signedLimit : 0.0;
    double high = form.isSigned ? signedLimit : unsignedLimit;
    if (standard < low || standard > high) {
        return std::nullopt;
    }
    // Adding 0.5 before floor rounds to the nearest step: a PhaseShift of 90 gives 0.25 * 65535 =
    // 16383.75 and is stored as 16384.
    auto whole = static_cast<long long>(std::floor(standard * 65535.0 + 0.5));
    // Negative values keep their two's complement bits, so a Voltage of -1 is stored as
    // 0xFFFF0001.
    return static_cast<std::uint32_t>(static_cast<unsigned long long>(whole));
}

} // namespace

bool RegisterEncoding::isKnownType(const std::string& type) {
    return fixedPointKinds().count(type) != 0 || type == "BoolParameter" || type == "Integer";
}

// A type outside the table counts as one register, whether or not it is known.
std::uint32_t RegisterEncoding::registerCount(const std::string& type) {
    auto it = fixedPointKinds().find(type);
    return it == fixedPointKinds().end() ? 1 : static_cast<std::uint32_t>(it->second.size());
}

std::optional<std::vector<std::uint32_t>> RegisterEncoding::encode(const std::string& type, const std::string& text) {
    if (type == "BoolParameter") {
        if (text == "true" || text == "1") {
            return std::vector<std::uint32_t>{1};
        }
        if (text == "false" || text == "0") {
            return std::vector<std::uint32_t>{0};
        }
        return std::nullopt;
    }
    if (type == "Integer") {
        try {
            long long value = std::stoll(text);
            if (value < 0 || value > 0xFFFFFFFFLL) {
                return std::nullopt;
            }
            // The range test above makes this narrowing lossless.
            return std::vector<std::uint32_t>{static_cast<std::uint32_t>(value)};
        } catch (const std::exception&) {
            return std::nullopt;
        }
    }
    auto kind = fixedPointKinds().find(type);
    // A point separates the decimals whatever locale the process has (the service may run inside the studio's).
    std::optional<double> value = ostrel::number_text::toDouble(text);
    if (kind == fixedPointKinds().end() || !value) {
        return std::nullopt;
    }
    std::vector<std::uint32_t> raw;
    for (const FixedPoint& form : kind->second) {
        std::optional<std::uint32_t> one = encodeFixedPoint(form, *value);
        // One form that cannot hold the value rejects all of it, so callers never get a partial
        // register set. A Resistance of 0 fits the first form but fails the second.
        if (!one) {
            return std::nullopt;
        }
        raw.push_back(*one);
    }
    return raw;
}

// One inverted form is enough to need 1.0, as with Resistance, whose first form alone would accept
// 0. An unknown type gets 0.0.
std::string RegisterEncoding::neutralDefault(const std::string& type) {
    if (type == "BoolParameter") {
        return "false";
    }
    if (type == "Integer") {
        return "0";
    }
    // Reciprocal forms cannot hold 0.
    auto kind = fixedPointKinds().find(type);
    if (kind != fixedPointKinds().end()) {
        for (const FixedPoint& form : kind->second) {
            if (form.inverted) {
                return "1.0";
            }
        }
    }
    return "0.0";
}

} // namespace build_service
