/*
 * Looks up a type name in a table of function pointers and calls the one found to build the
 * parameter at the given address. The table is built on the first lookup, shared by all factories
 * and not changed afterwards. Kinds that need nothing but an address share one template, while
 * SinePeriod also takes the simulation step and so has a function of its own.
 */
#include "model/parameters/AddressedParameterFactory.h"

#include <functional>
#include <map>

#include "model/parameters/registered/BoolParameter.h"
#include "model/parameters/registered/IntegerParameter.h"
#include "model/parameters/registered/MultiRegisterQuantities.h"
#include "model/parameters/registered/UnitQuantities.h"

namespace {

// The unit's simulation step, in seconds.
constexpr double kSimulationStep = 1e-8;

using Maker = std::unique_ptr<ostrel::Parameter> (*)(int address);

// Gives each kind the same signature, so that a pointer to its instance fits in a Maker. Kind must
// be constructible from an int alone.
template <typename Kind> std::unique_ptr<ostrel::Parameter> make(int address) {
    return std::make_unique<Kind>(address);
}

std::unique_ptr<ostrel::Parameter> makeSinePeriod(int address) {
    return std::make_unique<ostrel::SinePeriod>(address, kSimulationStep);
}

const std::map<std::string, Maker>& makers() {
    // A new kind needs a row here, since a name without one gets the boolean fallback and no
    // error.
    static const std::map<std::string, Maker> table{
        {"BoolParameter", &make<ostrel::BoolParameter>},
        {"Voltage", &make<ostrel::Voltage>},
        {"Current", &make<ostrel::Current>},
        {"Resistance", &make<ostrel::Resistance>},
        {"Capacitance", &make<ostrel::Capacitance>},
        {"Inductance", &make<ostrel::Inductance>},
        {"TurnsRatio", &make<ostrel::TurnsRatio>},
        {"Time", &make<ostrel::Time>},
        {"PhaseShift", &make<ostrel::PhaseShift>},
        {"Gain", &make<ostrel::Gain>},
        {"Offset", &make<ostrel::Offset>},
        {"DutyCycle", &make<ostrel::DutyCycle>},
        {"SinePeriod", &makeSinePeriod},
        {"Inertia", &make<ostrel::Inertia>},
        {"Friction", &make<ostrel::Friction>},
        {"Torque", &make<ostrel::Torque>},
        {"Flux", &make<ostrel::Flux>},
        {"Integer", &make<ostrel::IntegerParameter>},
    };
    return table;
}

} // namespace

std::unique_ptr<ostrel::Parameter> AddressedParameterFactory::createAddressedParameter(const std::string& type,
                                                                                       int address) const {
    const auto& table = makers();
    if (auto found = table.find(type); found != table.end()) {
        return found->second(address);
    }
    // The fallback keeps the requested address, and callers get an object for any name, so they
    // need no null check.
    return std::make_unique<ostrel::BoolParameter>(address);
}
