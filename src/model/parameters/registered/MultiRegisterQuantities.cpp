/*
 * Supplies the element lists, with address, scale and inversion, that turn MultiParam into a
 * resistance or a sine period.
 */
#include "model/parameters/registered/MultiRegisterQuantities.h"

#include <vector>

namespace ostrel {

namespace {

constexpr double kTwoPiTimes65537 = 411781.11547662853;

std::vector<QFloatParameter> resistanceElements(int address) {
    return {QFloatParameter(address, "Ohm", 1, 0, false, false), QFloatParameter(address + 1, "S", 1, 0, true, false)};
}

std::vector<QFloatParameter> sinePeriodElements(int address, double dt) {
    // The second scale cancels the register factor 65535, so T = 0.02 with dt = 1e-6 stores the
    // plain count 20000.
    return {QFloatParameter(address, "s", dt * kTwoPiTimes65537, 0, true, false),
            QFloatParameter(address + 1, "s", 1 / (dt * 65535), 0, false, false)};
}

} // namespace

Resistance::Resistance(int address) : MultiParam(resistanceElements(address)) {}

SinePeriod::SinePeriod(int address, double dt) : MultiParam(sinePeriodElements(address, dt)) {}

} // namespace ostrel
