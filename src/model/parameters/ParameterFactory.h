#pragma once

#include <memory>
#include <string>

#include "model/ProjectSpec.h"
#include "model/parameters/AddressedParameterFactory.h"
#include "model/parameters/ConfigParameter.h"

// Makes the parameter behind an item field or configuration value from its type name. The kinds that need the
// project (names, sheets, signals, ports, ranges, time spans) each take their own copy of the project specification;
// every other name goes to the register-backed kinds at address 0.
class ParameterFactory : public AddressedParameterFactory {
public:
    // Keeps a pointer: the specification must outlive every call.
    explicit ParameterFactory(const ProjectSpec& spec);
    explicit ParameterFactory(ProjectSpec&&) = delete;

    // `sheet` is the sheet being edited; names, pins and sheet choices use it.
    std::unique_ptr<ostrel::ConfigParameter> createConfigParameter(const std::string& type,
                                                                   const std::string& sheet) const;

private:
    const ProjectSpec* spec;
};
