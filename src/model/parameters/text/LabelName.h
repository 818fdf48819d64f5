#pragma once

#include <string>

#include "model/ProjectSpec.h"
#include "model/parameters/ConfigParameter.h"

namespace ostrel {

// The name of a net label. Labels with the same name connect their nets, so the name need not be unique.
class LabelName : public ConfigParameter {
public:
    explicit LabelName(ProjectSpec spec);

    ParameterCheckResult setAndCheck(const std::string& text) override;
    double getDouble() const override { return 0.0; }
    std::string getString() const override { return value; }

private:
    std::string value = "Label";
    ProjectSpec spec;
};

} // namespace ostrel
