#pragma once

#include <string>
#include <vector>

#include "model/parameters/Parameter.h"

namespace ostrel {

// A switch held in one register as 1 or 0. Accepts "true", "1", "false" and "0" in any letter case.
class BoolParameter : public Parameter {
public:
    explicit BoolParameter(int address);

    ParameterCheckResult setAndCheck(const std::string& text) override;
    double getDouble() const override { return value ? 1.0 : 0.0; }
    std::string getString() const override { return value ? "true" : "false"; }
    bool set(const std::string& text) override;
    // Any nonzero value, NaN included, is true.
    bool set(double x) override;
    std::vector<Register> generateRegisters() const override;
    // A register read back from the unit is true when nonzero, so a boolean signal follows the unit.
    void read(const std::vector<Register>& registers) override;
    void fastRead(const Register& reg) override;
    void readColumn(std::uint32_t registerAddress, const std::uint32_t* raw, std::size_t n, double* out) override;

private:
    bool value = false;
};

} // namespace ostrel
