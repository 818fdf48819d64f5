#pragma once

#include <map>
#include <string>

#include "model/resources/Resource.h"

// Which signals a unit records: a signal is recorded when its value text is exactly "1".
class LogSetup : public Resource {
public:
    ~LogSetup() override = default;

    std::map<std::string, std::string> signals;
};
