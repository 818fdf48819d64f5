#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "model/parameters/Parameter.h"

namespace ostrel {

// A whole number held in one unsigned 32-bit register; negative input stores 0.
class IntegerParameter : public Parameter {
public:
    explicit IntegerParameter(int address);

    // A rejected text stores 0 and carries no message.
    ParameterCheckResult setAndCheck(const std::string& text) override;
    double getDouble() const override { return value; }
    std::string getString() const override { return std::to_string(value); }
    // Text in the int range only; false for no digits or a number outside it.
    bool set(const std::string& text) override;
    // Clamped to 0..4294967295 and truncated; NaN stores 0.
    bool set(double x) override;
    std::vector<Register> generateRegisters() const override;
    void read(const std::vector<Register>& registers) override;
    void fastRead(const Register& reg) override;
    void readColumn(std::uint32_t registerAddress, const std::uint32_t* raw, std::size_t n, double* out) override;

private:
    std::uint32_t value = 0;
};

} // namespace ostrel
