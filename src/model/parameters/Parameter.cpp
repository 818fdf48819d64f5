/*
 * Builds single-register and column reading on the virtual read, so a derived class need only
 * implement that one.
 */
#include "model/parameters/Parameter.h"

#include <utility>

namespace ostrel {

Parameter::Parameter(int address, std::string name) : address(address), name(std::move(name)) {}

void Parameter::fastRead(const Register& reg) {
    read(std::vector<Register>{reg});
}

void Parameter::readColumn(std::uint32_t registerAddress, const std::uint32_t* raw, std::size_t n, double* out) {
    for (std::size_t i = 0; i < n; ++i) {
        // fastRead is virtual, so an override that avoids the one-element vector spares that
        // allocation for each sample.
        fastRead(Register{registerAddress, raw[i]});
        out[i] = getDouble();
    }
}

} // namespace ostrel
