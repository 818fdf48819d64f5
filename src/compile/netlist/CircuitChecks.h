#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "compile/netlist/NetlistFlattener.h"

namespace ostrel_algo {

// One result of the circuit checks.
struct CircuitMessage {
    enum Level : std::int32_t { ERROR = 0, SUCCESS = 3 };

    std::int32_t level = ERROR;
    std::string text;

    bool operator==(const CircuitMessage&) const = default;
};

// Checks a flattened circuit: every component pin alone on its net (no ground or hierarchical pin with it) is
// reported in the nets' order, then a missing ground (no net holding both a ground pad and a component pad); a
// circuit with neither gets the one success notice "The circuit is correct.".
std::vector<CircuitMessage> checkCircuit(const IntermediateNetlist& netlist);

// Whether any message is an error.
bool hasErrors(const std::vector<CircuitMessage>& messages);

} // namespace ostrel_algo
