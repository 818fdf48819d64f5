#pragma once

#include <string>
#include <vector>

#include "model/parameters/registered/QFloatParameter.h"

namespace ostrel {

// A quantity that the unit needs in several register forms at once (R and 1/R, for instance). The user edits one
// value, shown through the first element; each element writes its own register.
class MultiParam : public Parameter {
public:
    // Requires at least one element; the parameter's own address is that of the first.
    explicit MultiParam(std::vector<QFloatParameter> params);

    // Checks and stores through the first element only.
    ParameterCheckResult setAndCheck(const std::string& text) override;
    double getDouble() const override;
    std::string getString() const override;
    // All or nothing: when any element rejects the value, no element changes, so the unit never receives a pair of
    // registers that disagree.
    bool set(const std::string& text) override;
    bool set(double x) override;
    std::vector<Register> generateRegisters() const override;
    // Read back through the first element only.
    void read(const std::vector<Register>& registers) override;

    const std::vector<QFloatParameter>& elements() const { return params; }
    const std::string& getUnit() const { return unit; }

private:
    std::vector<QFloatParameter> params;
    std::string unit = "u";
};

} // namespace ostrel
