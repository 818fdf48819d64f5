#pragma once

#include "model/parameters/registered/QFloatParameter.h"

// The fixed-point quantities of the unit, one class per physical kind. They differ only in their unit symbol, scale
// and register mode; each is made at a register address.
namespace ostrel {

class Voltage final : public QFloatParameter {
public:
    explicit Voltage(int address);
};

// The only kind whose unit text is not "u".
class Current final : public QFloatParameter {
public:
    explicit Current(int address);
};

// Capacitance, inductance and inertia: the register holds the reciprocal, scaled by the 10 ns simulation step.
class Capacitance final : public QFloatParameter {
public:
    explicit Capacitance(int address);
};

class Inductance final : public QFloatParameter {
public:
    explicit Inductance(int address);
};

class TurnsRatio final : public QFloatParameter {
public:
    explicit TurnsRatio(int address);
};

// Seconds, held as a count of 10 ns steps.
class Time final : public QFloatParameter {
public:
    explicit Time(int address);
};

// Degrees, held as turns.
class PhaseShift final : public QFloatParameter {
public:
    explicit PhaseShift(int address);
};

class Gain final : public QFloatParameter {
public:
    explicit Gain(int address);
};

class Offset final : public QFloatParameter {
public:
    explicit Offset(int address);
};

class DutyCycle final : public QFloatParameter {
public:
    explicit DutyCycle(int address);
};

class Inertia final : public QFloatParameter {
public:
    explicit Inertia(int address);
};

class Friction final : public QFloatParameter {
public:
    explicit Friction(int address);
};

class Torque final : public QFloatParameter {
public:
    explicit Torque(int address);
};

class Flux final : public QFloatParameter {
public:
    explicit Flux(int address);
};

} // namespace ostrel
