#pragma once

#include <string>

namespace ostrel {

// One choice of a drop-down field: what the user sees and the text the parameter accepts for it.
struct ConfigurationOption {
    std::string label;
    std::string value;

    bool operator==(const ConfigurationOption&) const = default;
};

} // namespace ostrel
