#pragma once

#include <memory>
#include <string>

#include "model/parameters/Parameter.h"

// Makes the register-backed parameter of a signal from its type name, at the signal's register address. Type names
// are compared exactly; an unknown name gives a boolean.
class AddressedParameterFactory {
public:
    virtual ~AddressedParameterFactory() = default;

    std::unique_ptr<ostrel::Parameter> createAddressedParameter(const std::string& type, int address) const;
};
