#pragma once

#include <string>

#include "model/ProjectSpec.h"
#include "model/parameters/ConfigParameter.h"

namespace ostrel {

// A value range "min/max", such as the scale of a measurement or actuator widget.
class Range : public ConfigParameter {
public:
    explicit Range(ProjectSpec spec);

    // An invalid text falls back to 0 to 1.
    ParameterCheckResult setAndCheck(const std::string& text) override;
    double getDouble() const override { return min; }
    std::string getString() const override;
    virtual double getDoubleMin() const { return min; }
    virtual double getDoubleMax() const { return max; }

private:
    double min = 0.0;
    double max = 0.0;
    ProjectSpec spec;
};

} // namespace ostrel
