#pragma once

#include <string>

// What a parameter says about a text it was given: accepted (ok, no message) or rejected with the reason.
struct ParameterCheckResult {
    std::string message;
    bool ok = false;

    bool operator==(const ParameterCheckResult&) const = default;
};
