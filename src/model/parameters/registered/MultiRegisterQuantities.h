#pragma once

#include "model/parameters/registered/MultiParam.h"

namespace ostrel {

// A resistance R, written as R at the address and as the conductance 1/R at the next address.
class Resistance final : public MultiParam {
public:
    explicit Resistance(int address);
};

// A sine period T in seconds, written as the phase step 2π·dt/T at the address and as the number of simulation steps
// per period T/dt at the next address; dt is the unit's simulation step.
class SinePeriod final : public MultiParam {
public:
    SinePeriod(int address, double dt);
};

} // namespace ostrel
