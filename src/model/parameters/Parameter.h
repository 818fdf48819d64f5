#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "model/parameters/ConfigParameter.h"
#include "model/parameters/Register.h"

namespace ostrel {

// A parameter that a unit holds in registers: its value is written as registers and taken back from registers read
// from the unit.
class Parameter : public ConfigParameter {
public:
    // Register address; registers match when their unsigned address widened to 64 bits equals it.
    std::int64_t address;
    // Unit symbol shown beside the value ("V", "F", ...); empty for booleans and integers.
    std::string name;

    // Both return false and keep the value when the input is rejected.
    virtual bool set(const std::string& text) = 0;
    virtual bool set(double x) = 0;
    virtual std::vector<Register> generateRegisters() const = 0;
    // Takes the value from every register of the parameter's address, in list order.
    virtual void read(const std::vector<Register>& registers) = 0;
    virtual void fastRead(const Register& reg);
    // fastRead of a register at registerAddress for each of the n raw values in turn, getDouble() after each going to
    // out. The streaming path converts a run of samples of one signal through this.
    virtual void readColumn(std::uint32_t registerAddress, const std::uint32_t* raw, std::size_t n, double* out);

    bool matches(const Register& reg) const { return static_cast<std::int64_t>(reg.address) == address; }

protected:
    Parameter(int address, std::string name);
    Parameter(const Parameter&) = default;
    Parameter& operator=(const Parameter&) = default;
};

} // namespace ostrel
