#pragma once

#include <string>

#include "model/ProjectSpec.h"
#include "model/parameters/ConfigParameter.h"

namespace ostrel {

// The source file of a block. Stored with forward slashes and, when it lies in the project folder, relative to it,
// so that the project can be moved.
class FileName : public ConfigParameter {
public:
    explicit FileName(ProjectSpec spec);

    ParameterCheckResult setAndCheck(const std::string& text) override;
    double getDouble() const override { return 0.0; }
    std::string getString() const override { return value; }

private:
    std::string value;
    ProjectSpec spec;
};

} // namespace ostrel
