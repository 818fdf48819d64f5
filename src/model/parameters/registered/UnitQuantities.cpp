/*
 * Ties each physical kind to the fixed-point mapping of QFloatParameter. The constructors pass
 * only constants, and all conversion, rounding and register access stays in the base class. The
 * arguments after the symbol are scale, offset, inverted and isSigned; the last two are adjacent
 * bools, so swapping them compiles silently and changes the register format.
 */
#include "model/parameters/registered/UnitQuantities.h"

namespace ostrel {

namespace {

constexpr double kReciprocalScale = 0.00065535;            // 65535·10^-8: 1/x counted in 10 ns steps
// 1 µs gives s = 0.0015259, and s·65535 = 100, the number of 10 ns steps.
constexpr double kTenNanosecondScale = 1525.9021896696422; // 10^8/65535
// 90 degrees gives s = 0.25, so the register holds round(16383.75) = 16384.
constexpr double kDegreeScale = 0.002777777777777778;      // 1/360

} // namespace

Voltage::Voltage(int address) : QFloatParameter(address, "V", 1, 0, false, true) {}

Current::Current(int address) : QFloatParameter(address, "A", 1, 0, false, true) {
    setUnit("A");
}

Capacitance::Capacitance(int address) : QFloatParameter(address, "F", kReciprocalScale, 0, true, false) {}

Inductance::Inductance(int address) : QFloatParameter(address, "H", kReciprocalScale, 0, true, false) {}

TurnsRatio::TurnsRatio(int address) : QFloatParameter(address, "u", 1, 0, false, false) {}

Time::Time(int address) : QFloatParameter(address, "s", kTenNanosecondScale, 0, false, false) {}

PhaseShift::PhaseShift(int address) : QFloatParameter(address, "deg", kDegreeScale, 0, false, true) {}

Gain::Gain(int address) : QFloatParameter(address, "u", 1, 0, false, true) {}

Offset::Offset(int address) : QFloatParameter(address, "u", 1, 0, false, true) {}

DutyCycle::DutyCycle(int address) : QFloatParameter(address, "u", 1, 0, false, false) {}

Inertia::Inertia(int address) : QFloatParameter(address, "Kg\u00b7m^2", kReciprocalScale, 0, true, false) {}

Friction::Friction(int address) : QFloatParameter(address, "N\u00b7m\u00b7s/rad", 1, 0, false, false) {}

Torque::Torque(int address) : QFloatParameter(address, "N\u00b7m", 1, 0, false, true) {}

Flux::Flux(int address) : QFloatParameter(address, "Wb/rad", 1, 0, false, true) {}

} // namespace ostrel
