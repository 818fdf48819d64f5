#pragma once

#include <map>
#include <string>

#include "model/resources/Resource.h"

// The values a unit's parameters are set to: signal or parameter name to value text, in name order.
class Configuration : public Resource {
public:
    ~Configuration() override = default;

    std::map<std::string, std::string> signals;
};
