#pragma once

#include <cstdint>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "model/items/DesignItem.h"
#include "model/items/DesignItemSpec.h"
#include "model/items/Position.h"
#include "model/resources/Circuit.h"

class CircuitItemFactory;

// Rewrites the wires of a circuit into the form the netlist relies on: every connection point is a wire end, collinear
// wires that continue each other where nothing else connects are one wire, and no wire has zero length. Coordinates
// are compared exactly.
namespace ostrel_algo {

// A point of interest on the sheet.
struct Pad {
    enum Type : std::int32_t {
        NODE = 0,           // a component pin or a junction of wire ends
        VERTICAL_END = 1,   // the loose end of a vertical wire
        HORIZONTAL_END = 2, // the loose end of a horizontal wire
    };

    Position<double> pos;
    std::int32_t type = NODE;

    bool operator<(const Pad& other) const {
        if (pos.x != other.pos.x) {
            return pos.x < other.pos.x;
        }
        if (pos.y != other.pos.y) {
            return pos.y < other.pos.y;
        }
        return type < other.type;
    }
    bool operator==(const Pad& other) const { return pos == other.pos && type == other.type; }
};

// One straight wire. The name plays no part in comparisons, so two wires with the same ends and direction are one.
struct Wire {
    Pad start;
    Pad end;
    std::string name; // of the Wire item it came from; empty for a piece made by cutting
    bool vertical = false;

    bool operator<(const Wire& other) const {
        if (!(start == other.start)) {
            return start < other.start;
        }
        if (!(end == other.end)) {
            return end < other.end;
        }
        return vertical < other.vertical;
    }
    bool operator==(const Wire& other) const {
        return start == other.start && end == other.end && vertical == other.vertical;
    }
};

// Input and result of the normaliser core.
struct Wiring {
    std::set<Wire> wires;
    std::set<Pad> pads; // pins of the non-wire items; the core adds the junctions and loose wire ends it finds
};

// Gives a new or changed item its per-instance pins (the item factory's spec update).
using WireSpecUpdate = std::function<void(DesignItem&)>;

// The normaliser over a circuit: collects pins and wires, runs the core, and replaces every Wire item by the items
// of the result. `wireKind` is the catalogue entry of the Wire kind; `updateSpec` gives a new wire item its pins.
// A Wire item without a "Name" attribute fails with std::out_of_range before the circuit is changed. Wire items
// whose end points are not numbers are left as they are.
void simplifyCircuit(Circuit& circuit, const DesignItemSpec& wireKind, const WireSpecUpdate& updateSpec);

// The same, with the factory's Wire kind and its spec update (against an empty project).
void simplifyCircuit(Circuit& circuit, CircuitItemFactory& factory);

// The core: merges, cuts and drops wires; see the .cpp for the phases. The phases run again over the same pins until
// a pass changes nothing, so the result is a normal form; its pads are the pins with the junctions and loose ends of
// the last pass.
Wiring simplifyCircuit(Wiring wiring);

// Cuts the wires of one line at every pad lying strictly inside them along the line (y when `vertical`, else x).
// A wire that is cut loses its name.
std::vector<Wire> sliceWires(const std::vector<Wire>& wires, const std::vector<Pad>& pads, bool vertical);

// Adds one Wire item for `wire` to the circuit, keeping the wire's name unless it is empty or taken; a new name is
// "Wire" (the kind's short name) and the smallest free number from 1.
void mergeWire(Circuit& circuit, const Wire& wire, const DesignItemSpec& wireKind, const WireSpecUpdate& updateSpec);

void mergeWire(Circuit& circuit, const Wire& wire, CircuitItemFactory& factory);

// Writes "{x,y}" to the current debug log line.
void ppos(const Position<double>& position);

} // namespace ostrel_algo
