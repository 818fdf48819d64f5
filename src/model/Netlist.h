#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <unordered_map>
#include <vector>

#include "model/resources/Resource.h"

// One pin as the netlist names it.
struct NetlistComponentPin {
    std::int32_t number = 0;   // index of the pin among its item's pins, from 0
    std::int32_t pin_type = 0; // the pin type of the item kind's pad
    std::string owner_name;    // the item the pin belongs to
};

// One component of a flattened circuit.
struct NetlistComponent {
    std::string type;                                        // the item kind's type name, e.g. "Resistor"
    std::string name;                                        // the item's "Name", with its sheet prefixes
    std::vector<NetlistComponentPin> pins;                   // one per pin of the item, in pin order
    std::unordered_map<std::string, std::string> attributes; // every attribute but "Name"
};

// A flattened circuit as handed to the build service. Its path stays empty.
class Netlist : public Resource {
public:
    ~Netlist() override = default;

    std::map<std::string, std::vector<NetlistComponentPin>> nets; // by net name, in byte order
    std::vector<NetlistComponent> components;                     // in the order the build made them
};
