/*
 * Converts a switch between text, number and register word. Text passes through parseBool, numbers
 * and register words through a comparison with zero, and all of them end in the one stored flag
 * that generateRegisters writes out. Reading one register at a time or a whole column leaves the
 * same final flag.
 */
#include "model/parameters/registered/BoolParameter.h"

#include <algorithm>
#include <optional>

namespace ostrel {

namespace {

std::optional<bool> parseBool(const std::string& text) {
    std::string lower = text;
    // Folds ASCII letters only, independent of the locale. Spaces are not trimmed, so " true" is
    // refused.
    for (char& c : lower) {
        if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c - 'A' + 'a');
        }
    }
    if (lower == "true" || lower == "1") {
        return true;
    }
    if (lower == "false" || lower == "0") {
        return false;
    }
    return std::nullopt;
}

} // namespace

BoolParameter::BoolParameter(int address) : Parameter(address, "") {}

ParameterCheckResult BoolParameter::setAndCheck(const std::string& text) {
    if (!set(text)) {
        return {"Value error", false};
    }
    return {"", true};
}

bool BoolParameter::set(const std::string& text) {
    const auto parsed = parseBool(text);
    // Unrecognised text leaves the flag as it was.
    if (!parsed) {
        return false;
    }
    value = *parsed;
    return true;
}

bool BoolParameter::set(double x) {
    value = (x != 0);
    return true;
}

std::vector<Register> BoolParameter::generateRegisters() const {
    return {Register{static_cast<std::uint32_t>(address), value ? 1u : 0u}};
}

void BoolParameter::read(const std::vector<Register>& registers) {
    // If several registers match, the last one decides.
    for (const Register& reg : registers) {
        fastRead(reg);
    }
}

void BoolParameter::fastRead(const Register& reg) {
    if (matches(reg)) {
        value = reg.value != 0;
    }
}

void BoolParameter::readColumn(std::uint32_t registerAddress, const std::uint32_t* raw, std::size_t n, double* out) {
    // An empty column has no last sample, and raw[n - 1] below would index outside it.
    if (n == 0) {
        return;
    }
    if (!matches(Register{registerAddress, 0})) {
        std::fill(out, out + n, getDouble());
        return;
    }
    for (std::size_t i = 0; i < n; ++i) {
        out[i] = raw[i] != 0 ? 1.0 : 0.0;
    }
    // Leaves the state that fastRead on each sample in turn would leave: raw 0, 5, 0 gives 0.0,
    // 1.0, 0.0 and ends false.
    value = raw[n - 1] != 0;
}

} // namespace ostrel
