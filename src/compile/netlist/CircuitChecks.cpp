/*
 * Turns the pad lists of a flattened circuit into messages, reading the nets in one pass without
 * changing them, and tells from a message list whether it holds an error.
 */
#include "compile/netlist/CircuitChecks.h"

#include <algorithm>

namespace ostrel_algo {

std::vector<CircuitMessage> checkCircuit(const IntermediateNetlist& netlist) {
    std::vector<CircuitMessage> messages;
    bool grounded = false;
    for (const auto& [name, net] : netlist.nets) {
        // Labels and wires do not count as a connection: a pin with only a wire on its net is
        // still reported.
        if (net.componentPads.size() == 1 && net.groundPads.empty() && net.hierarchicalPads.empty()) {
            const NetlistPad& pad = net.componentPads.front();
            messages.push_back(
                {CircuitMessage::ERROR, pad.owner + " pin " + std::to_string(pad.number) + " is unconnected."});
        }
        // A ground symbol alone, or with only wires, grounds nothing.
        grounded = grounded || (!net.groundPads.empty() && !net.componentPads.empty());
    }
    if (!grounded) {
        messages.push_back({CircuitMessage::ERROR, "The Circuit is not grounded."});
    }
    if (messages.empty()) {
        messages.push_back({CircuitMessage::SUCCESS, "The circuit is correct."});
    }
    return messages;
}

bool hasErrors(const std::vector<CircuitMessage>& messages) {
    return std::any_of(messages.begin(), messages.end(),
                       [](const CircuitMessage& m) { return m.level == CircuitMessage::ERROR; });
}

} // namespace ostrel_algo
