#pragma once

#include <string>

#include "model/ProjectSpec.h"
#include "model/parameters/ConfigParameter.h"

namespace ostrel {

// A span of time in seconds, such as the window of a plot. Any number is accepted.
class TimeSpan : public ConfigParameter {
public:
    explicit TimeSpan(ProjectSpec spec);

    ParameterCheckResult setAndCheck(const std::string& text) override;
    double getDouble() const override { return value; }
    std::string getString() const override;

private:
    double value = 0.0;
    ProjectSpec spec;
};

} // namespace ostrel
