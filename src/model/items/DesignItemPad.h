#pragma once

#include <cstdint>
#include <string>

// What a pin connects to; the values are stored in the netlist as they stand.
enum PinType : std::int32_t {
    PIN_ANALOG = 0,         // analog or power terminal; also a 32-bit output port of a block
    PIN_INPUT_32 = 1,       // 32-bit input port of a block
    PIN_DIGITAL_INPUT = 2,  // 1-bit input
    PIN_DIGITAL_OUTPUT = 3, // 1-bit output
    PIN_WIRE_END = 4,       // end of a wire
    PIN_CONNECTION = 5,     // net label, hierarchical pin, or a hierarchical sheet's pin
};

// One pin of an item kind, in item-local coordinates of the upright orientation. Its number is its index in the
// kind's pad list.
struct DesignItemPad {
    double x = 0.0;
    double y = 0.0;
    std::int32_t type = PIN_ANALOG;
    std::string name; // empty in the catalogues; the port or sheet-pin name for derived pins

    bool operator==(const DesignItemPad&) const = default;
};
