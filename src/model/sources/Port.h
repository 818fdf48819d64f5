#pragma once

#include <cstdint>
#include <string>

namespace ostrel {

// One port of a Verilog or C block, as its parser read it.
struct Port {
    std::string direction; // "input", "output" or "inout"
    std::string kind;      // the type keywords as written, one blank apart (may be empty), or the C enumeration's name
    int64_t width = 1;     // bits; 0 when the parser could not evaluate it (its warnings say why)
    std::string name;

    bool operator==(const Port&) const = default;
};

} // namespace ostrel
