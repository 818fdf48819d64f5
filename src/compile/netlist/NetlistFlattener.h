#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <unordered_map>
#include <vector>

#include "model/ProjectSpec.h"
#include "model/items/DesignItem.h"
#include "model/resources/Circuit.h"

// Turns a circuit, with every hierarchical sheet it shows resolved, into named nets of pads and the list of its
// component items.
namespace ostrel_algo {

// One pin of one item during flattening.
struct NetlistPad {
    std::string owner; // the item's key, prefixed with "<sheet key>." once per sheet level it was pulled up through
    std::string net;   // the net name the pin claims; may be empty
    std::int32_t number = 0;
    std::int32_t pinType = 0;
    double x = 0.0; // absolute, in the coordinates of the circuit the pin was drawn in
    double y = 0.0;
    bool fromSubSheet = false;

    // owner "." number, e.g. "R3.1".
    std::string getNetlistId() const;

    bool operator==(const NetlistPad&) const = default;
};

// One net, its pads sorted by the kind of item they belong to.
struct IntermediateNet {
    std::vector<NetlistPad> hierarchicalPads;
    std::vector<NetlistPad> componentPads; // every kind not listed here, hierarchical sheets included
    std::vector<NetlistPad> groundPads;
    std::vector<NetlistPad> labelPads;
    std::vector<NetlistPad> wirePads;

    bool operator==(const IntermediateNet&) const = default;
};

// A flattened circuit.
struct IntermediateNetlist {
    std::unordered_map<std::string, IntermediateNet> nets;
    std::vector<CircuitItem> items; // component items; those of sub-sheets follow with their "Name" prefixed
};

// Refreshes an item's per-instance pins for the project (the item factory's spec update).
using ItemSpecUpdate = std::function<void(DesignItem&, const ProjectSpec&)>;

// A fault of the circuits as drawn that no netlist can be made past, in words for the user: a sheet that shows a
// circuit the project does not hold, or one that shows a circuit it lies in.
class CircuitFault : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Flattens `circuit`, whose items' specs are refreshed in place with `updateSpec`. `circuits` are the project's
// circuits by name; `solved` collects every sub-circuit flattened so far (pass it empty) so that each is flattened
// once. A sheet naming a circuit the project lacks, or showing, directly or through other sheets, a circuit it lies
// in, fails with CircuitFault; a sheet that names no circuit yet contributes nothing. Errors of `updateSpec` pass
// through.
IntermediateNetlist _getHierarchicalNetlist(Circuit& circuit, const std::map<std::string, Circuit>& circuits,
                                            const ProjectSpec& projectSpec,
                                            std::map<std::string, IntermediateNetlist>& solved,
                                            const ItemSpecUpdate& updateSpec);

// The same, refreshing the specs with a circuit item factory of its own (over a fresh catalogue and the file
// system), as the build and the editor's verify mode do.
IntermediateNetlist _getHierarchicalNetlist(Circuit& circuit, const std::map<std::string, Circuit>& circuits,
                                            const ProjectSpec& projectSpec,
                                            std::map<std::string, IntermediateNetlist>& solved);
// The same over the circuits as a spec shares them.
IntermediateNetlist _getHierarchicalNetlist(Circuit& circuit,
                                            const std::map<std::string, std::shared_ptr<const Circuit>>& circuits,
                                            const ProjectSpec& projectSpec,
                                            std::map<std::string, IntermediateNetlist>& solved);
// Over the project's circuits as its spec shares them, refreshing the specs with `updateSpec` (from readings of the
// block sources that the caller already holds, say).
IntermediateNetlist getProjectNetlist(Circuit& circuit, const ProjectSpec& projectSpec,
                                      std::map<std::string, IntermediateNetlist>& solved,
                                      const ItemSpecUpdate& updateSpec);

// Refreshes one item's per-instance pins with a factory made for this call.
void updateItemSpec(DesignItem& item, const ProjectSpec& projectSpec);

// Merges, in place, the nets that touch until no two do. Two nets touch when a pad of each lies at exactly the same
// position (neither pulled up from a sub-sheet) or when a pad of each claims the same non-empty net name. The
// merged net takes the place of the earliest net of its group, and its pads come in the order in which repeatedly
// joining the earliest touching net into the earliest net would gather them.
void iterativeMerge(std::vector<IntermediateNet>& nets);

// The name a merged net gets: "GND" with a ground pad, else the identity of its first hierarchical pad, else the
// net of its first label pad, else "_$$UNNAMED_" and the identity of its first component or wire pad, else
// "_$$UNNAMED_" and `unnamedCounter`, which then goes up by one.
std::string netName(const IntermediateNet& net, int& unnamedCounter);

// Writes the nets to the log at DEBUG level.
void printIntermediateNetlists(const std::vector<IntermediateNet>& nets);

} // namespace ostrel_algo
