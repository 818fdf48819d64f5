#pragma once

#include <string>
#include <vector>

#include "model/parameters/ConfigurationOption.h"
#include "model/parameters/ParameterCheckResult.h"

namespace ostrel {

// A typed, validated value behind an editable field: takes user text, keeps it in canonical form and gives it back
// as text, as a number and, for choice fields, with its list of choices.
class ConfigParameter {
public:
    virtual ~ConfigParameter() = default;

    // Validates the text and stores it (possibly normalised) when accepted.
    virtual ParameterCheckResult setAndCheck(const std::string& text) = 0;
    virtual double getDouble() const = 0;
    virtual bool isInverted() const { return false; }
    virtual std::string getString() const = 0;
    virtual std::vector<ConfigurationOption> getOptions() const { return {}; }

protected:
    ConfigParameter() = default;
    ConfigParameter(const ConfigParameter&) = default;
    ConfigParameter& operator=(const ConfigParameter&) = default;
};

} // namespace ostrel
