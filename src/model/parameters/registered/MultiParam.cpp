/*
 * Keeps several register forms of one quantity together. Setting a value offers it to all elements
 * and stores it if they all agree; generateRegisters then joins their registers in element order.
 * Display and read-back go through the front element, so the list must never be empty, which the
 * constructor enforces.
 */
#include "model/parameters/registered/MultiParam.h"

#include <algorithm>
#include <stdexcept>
#include <utility>

#include "core/NumberText.h"

namespace ostrel {

namespace {

const QFloatParameter& first(const std::vector<QFloatParameter>& params) {
    if (params.empty()) {
        throw std::invalid_argument("A multi-register quantity needs at least one element");
    }
    return params.front();
}

} // namespace

// The base class is initialised before the member, so first still sees the full vector before it
// is moved away.
MultiParam::MultiParam(std::vector<QFloatParameter> elements)
    : Parameter(static_cast<int>(first(elements).address), first(elements).getUnit()), params(std::move(elements)) {}

ParameterCheckResult MultiParam::setAndCheck(const std::string& text) {
    return params.front().setAndCheck(text);
}

double MultiParam::getDouble() const {
    return params.front().getDouble();
}

std::string MultiParam::getString() const {
    return params.front().getString();
}

bool MultiParam::set(const std::string& text) {
    const auto x = number_text::toDouble(text);
    return x && set(*x);
}

bool MultiParam::set(double x) {
    // Checking comes before any store. A resistance of 0 fits the first element but not the
    // inverted one, whose range starts at 1/65537, so neither changes.
    const bool allAccept =
        std::all_of(params.begin(), params.end(), [x](const QFloatParameter& p) { return p.rangeOk(x); });
    if (!allAccept) {
        return false;
    }
    for (QFloatParameter& p : params) {
        p.set(x);
    }
    return true;
}

std::vector<Register> MultiParam::generateRegisters() const {
    std::vector<Register> registers;
    registers.reserve(params.size());
    // Each element encodes its own stored value, so rounding may differ between the registers.
    for (const QFloatParameter& p : params) {
        const auto own = p.generateRegisters();
        registers.insert(registers.end(), own.begin(), own.end());
    }
    return registers;
}

void MultiParam::read(const std::vector<Register>& registers) {
    params.front().read(registers);
}

} // namespace ostrel
