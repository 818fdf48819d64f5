#pragma once

#include <cstdint>
#include <string>

namespace ostrel {

// One port of a Verilog or C block, as its parser read it.
struct Port {
    std::string direction; // "input", "output" or "inout"
    std::string kind;      // net type as written (may be empty), or the C enumeration's type name
    int64_t width = 1;     // bits
    std::string name;

    bool operator==(const Port&) const = default;
};

} // namespace ostrel
