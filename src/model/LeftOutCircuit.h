#pragma once

#include <string>

// A circuit of a project whose file could not be read, and why, in words for the user (with the line and column of
// the fault where the reader knows them).
struct LeftOutCircuit {
    std::string name;
    std::string reason;

    bool operator==(const LeftOutCircuit&) const = default;
};
