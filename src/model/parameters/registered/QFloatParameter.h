#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "model/parameters/Parameter.h"

namespace ostrel {

// A physical quantity that the unit holds as one 32-bit fixed-point register. The real value x (in the kind's unit)
// maps to a dimensionless standard value s = (1/x or x)·scale + offset, and the register holds round(s·65535) as a
// signed or unsigned 32-bit number. Every accepted value is rounded to what the register can represent, so what the
// user sees is what the unit uses.
class QFloatParameter : public Parameter {
public:
    QFloatParameter(int address, std::string name, double scale, double offset, bool inverted, bool isSigned);
    QFloatParameter(const QFloatParameter&) = default;
    QFloatParameter& operator=(const QFloatParameter&) = default;
    ~QFloatParameter() override = default;

    ParameterCheckResult setAndCheck(const std::string& text) override;
    double getDouble() const override { return value; }
    bool isInverted() const override { return inverted; }
    std::string getString() const override;
    bool set(const std::string& text) override;
    bool set(double x) override;
    std::vector<Register> generateRegisters() const override;
    void read(const std::vector<Register>& registers) override;
    // The streaming path: converts in place, with no range check, no rounding and no allocation.
    void fastRead(const Register& reg) override;
    // The same for a column, eight values at a time, with this class's bin_to_std and std_to_real (a kind that
    // overrides those must override this too).
    void readColumn(std::uint32_t registerAddress, const std::uint32_t* raw, std::size_t n, double* out) override;

    virtual bool rangeOk(double x) const;
    virtual double real_to_std(double x) const;
    virtual double std_to_real(double s) const;
    // The nearest value the register can represent.
    virtual double discretize(double x) const;
    // floor(s·65535 + 0.5) as a double holding that integer; 0 for a non-finite s.
    virtual double std_to_bin(double s) const;
    // A raw register value passed as a double, as a standard value (a diagnostic helper).
    virtual double xxxbin_to_std(double raw) const;
    virtual double bin_to_std(unsigned raw) const;
    // The value in the stream's default form with trailing zeros removed (a diagnostic helper).
    virtual std::string xgetString() const;

    double getScale() const { return scale; }
    double getOffset() const { return offset; }
    bool isSignedRegister() const { return isSigned; }
    double getMin() const { return min; }
    double getMax() const { return max; }
    const std::string& getUnit() const { return unit; }

protected:
    void setUnit(std::string newUnit) { unit = std::move(newUnit); }

private:
    // The register value of a standard value: the low 32 bits of std_to_bin(s).
    std::uint32_t encode(double s) const;

    double value = 0.0;
    double scale = 1.0;
    double offset = 0.0;
    bool inverted = false;
    bool isSigned = false;
    double max = 0.0;
    double min = 0.0;
    std::string unit = "u";
};

} // namespace ostrel
