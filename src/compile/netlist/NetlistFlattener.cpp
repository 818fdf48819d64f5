/*
 * Flattens a circuit depth first: the circuits its sheets show are solved before it, and their
 * nets and items are then copied up under the sheet's key. Each pin starts as a net of its own,
 * nets that share a position or a claimed name are joined, and only the joined nets get their
 * final names. The public entry points differ in where circuits are looked up and how specs are
 * refreshed, and all end in the same recursive class. Results of sub-circuits gather in a map the
 * caller owns, so a circuit shown by several sheets is flattened once.
 */
#include "compile/netlist/NetlistFlattener.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <queue>
#include <stdexcept>
#include <string_view>
#include <utility>

#include "core/Logger.h"
#include "model/catalogue/CircuitItemsSpec.h"
#include "model/factories/CircuitItemFactory.h"
#include "model/items/ItemOrientation.h"

namespace ostrel_algo {

namespace {

constexpr const char* WIRE = "Wire";
constexpr const char* GROUND = "Ground";
constexpr const char* LABEL = "Label";
constexpr const char* HIERARCHICAL_PIN = "HierarchicalPin";
constexpr const char* HIERARCHICAL_SHEET = "HierarchicalSheet";
constexpr const char* UNNAMED = "_$$UNNAMED_";

bool debugOn() {
    return ostrel::log.threshold() <= ostrel::DEBUG;
}

// A missing attribute reads the same as an empty one, which for a net name means that the pin
// claims none.
std::string attribute(const DesignItem& item, const std::string& key) {
    const auto found = item.attributes.find(key);
    return found == item.attributes.end() ? std::string() : found->second;
}

// Decides what enters the item list, not the pad lists: a hierarchical sheet is no component here,
// yet collectPads files its pads under componentPads.
bool isComponent(const std::string& typeName) {
    return typeName != WIRE && typeName != HIERARCHICAL_SHEET && typeName != HIERARCHICAL_PIN && typeName != GROUND &&
           typeName != LABEL;
}

// A pad list left out here would never be indexed by iterativeMerge, so its pads could not join
// any nets.
template <typename F> void forEachList(IntermediateNet& net, F f) {
    f(net.hierarchicalPads);
    f(net.componentPads);
    f(net.groundPads);
    f(net.labelPads);
    f(net.wirePads);
}

template <typename F> void forEachList(const IntermediateNet& net, F f) {
    f(net.hierarchicalPads);
    f(net.componentPads);
    f(net.groundPads);
    f(net.labelPads);
    f(net.wirePads);
}

// The pads of this circuit's own items, one net per pin (one per wire item).
void collectPads(const std::string& key, const DesignItem& item, std::vector<IntermediateNet>& nets) {
    const std::string& type = item.spec.typeName;
    // A hierarchical pin claims its own name, which is what later ties it to the matching pad of
    // the sheet item one level up.
    const std::string netText = attribute(item, type == HIERARCHICAL_PIN ? "Name" : "Net");
    // All pads of a wire share this net, which is how a wire connects its ends although they lie
    // at different positions.
    IntermediateNet wireNet;
    for (std::size_t i = 0; i < item.spec.pads.size(); ++i) {
        const DesignItemPad& spec = item.spec.pads[i];
        const Position<double> at = boardPoint(item, spec);
        // The pad number is the index in the spec, so the first pin of an item is number 0.
        NetlistPad pad{key, netText, static_cast<std::int32_t>(i), spec.type, at.x, at.y, false};
        if (type == WIRE) {
            wireNet.wirePads.push_back(std::move(pad));
            continue;
        }
        IntermediateNet net;
        if (type == GROUND) {
            // Replaces whatever the item's "Net" attribute says. With one shared name, all ground
            // symbols join by name without wires between them.
            pad.net = "GND";
            net.groundPads.push_back(std::move(pad));
        } else if (type == LABEL) {
            net.labelPads.push_back(std::move(pad));
        } else if (type == HIERARCHICAL_PIN) {
            net.hierarchicalPads.push_back(std::move(pad));
        } else {
            if (type == HIERARCHICAL_SHEET) {
                // Built to equal what pullUp makes of the pin inside: for sheet S1 with a pad OUT
                // this is "S1.OUT", and the inner pin named OUT becomes "S1.OUT" too, so the two
                // nets merge.
                pad.net = key + "." + spec.name;
            }
            net.componentPads.push_back(std::move(pad));
        }
        nets.push_back(std::move(net));
    }
    if (type == WIRE) {
        // Pushed even when the wire has no pads; such an empty net touches nothing and is named by
        // the counter in netName.
        nets.push_back(std::move(wireNet));
    }
}

// A net of a sub-sheet as seen from the sheet item `key`.
IntermediateNet pullUp(const std::string& key, const IntermediateNet& source) {
    IntermediateNet net = source;
    const std::string prefix = key + ".";
    auto prefixAll = [&prefix](std::vector<NetlistPad>& pads, bool named, bool onlyNonEmpty) {
        for (NetlistPad& pad : pads) {
            pad.owner.insert(0, prefix);
            // The coordinates still belong to the inner drawing, so from here on the pad may be
            // joined by name only.
            pad.fromSubSheet = true;
            if (named && (!onlyNonEmpty || !pad.net.empty())) {
                pad.net.insert(0, prefix);
            }
        }
    };
    prefixAll(net.hierarchicalPads, true, false);
    prefixAll(net.labelPads, true, false);
    // Component pads without a net name must keep it empty. Prefixed, they would all claim "S1."
    // and be joined into one net.
    prefixAll(net.componentPads, true, true);
    // Ground pads keep the plain "GND", so the grounds of all sheet levels end up in one net.
    prefixAll(net.groundPads, false, false);
    prefixAll(net.wirePads, false, false);
    return net;
}

// The project's circuit of a name; null when the project has none.
using CircuitLookup = std::function<const Circuit*(const std::string& name)>;

// Carries the state of one flattening through the recursion between flatten and solveSubSheets. It
// keeps references to the project spec, the solved map and the update function, so these must
// outlive it.
class Flattener {
public:
    Flattener(CircuitLookup circuits, const ProjectSpec& projectSpec,
              std::map<std::string, IntermediateNetlist>& solved, const ItemSpecUpdate& updateSpec)
        : circuits_(std::move(circuits)), projectSpec_(projectSpec), solved_(solved), updateSpec_(updateSpec) {}

    // Solves the sub-sheets, refreshes the specs, gathers own and pulled-up nets, then merges and
    // names them. The order matters, as each step reads what the one before it produced.
    IntermediateNetlist flatten(Circuit& circuit, const std::string& name) {
        const bool debug = debugOn();
        ostrel::log << ostrel::DEBUG << "Circuit: " << circuit.path.getName() << std::endl;
        // An empty name is not recorded. Otherwise a sheet that names no circuit yet would look
        // like a cycle when it lies in a circuit without a name.
        if (!name.empty()) {
            open_.push_back(name);
        }
        solveSubSheets(circuit, debug);

        IntermediateNetlist result;
        std::vector<IntermediateNet> nets;
        nets.reserve(circuit.items.size() * 2);
        // One spec refresh serves both the component list and the pads: it depends only on the item and the project.
        for (auto& [key, item] : circuit.items) {
            // Must come before the item is copied into the result and before collectPads reads its
            // pads, or both would work from the old pins.
            updateSpec_(item, projectSpec_);
            if (isComponent(item.spec.typeName)) {
                result.items.emplace_back(item);
            }
        }
        for (const auto& [key, item] : circuit.items) {
            collectPads(key, item, nets);
        }
        // The circuit's own nets already stand in front of the pulled-up ones, so a group that
        // joins both takes its place and its first pads from this circuit.
        for (const auto& [key, item] : circuit.items) {
            if (item.spec.typeName != HIERARCHICAL_SHEET) {
                continue;
            }
            // Relies on solveSubSheets having stored an entry for each sheet, even one that names
            // no circuit; at() would throw without it.
            const IntermediateNetlist& sub = solved_.at(attribute(item, HIERARCHICAL_SHEET));
            for (const auto& [subName, subNet] : sub.nets) {
                // The name the net had in its own circuit is dropped, since names are given anew
                // after this level's merge.
                nets.push_back(pullUp(key, subNet));
            }
            for (const CircuitItem& subItem : sub.items) {
                CircuitItem copy = subItem;
                // An item R1 shown by sheet S1 becomes "S1.R1", in step with the owner prefix of
                // its pads.
                copy.attributes["Name"] = key + "." + attribute(subItem, "Name");
                result.items.push_back(std::move(copy));
            }
        }

        if (debug) {
            printIntermediateNetlists(nets);
        }
        iterativeMerge(nets);
        if (debug) {
            printIntermediateNetlists(nets);
        }
        // Restarts for each circuit, which does no harm because pulled-up nets are named again by
        // the parent.
        int unnamed = 0;
        result.nets.reserve(nets.size());
        for (IntermediateNet& net : nets) {
            // Names are taken only after the merge. By then all ground pads sit in one net, so
            // "GND" is given at most once for their sake.
            std::string netNameText = netName(net, unnamed);
            result.nets.insert_or_assign(std::move(netNameText), std::move(net));
        }
        if (!name.empty()) {
            // Skipped when a fault is thrown, which is harmless because each entry point makes a
            // Flattener for that call alone.
            open_.pop_back();
        }
        return result;
    }

private:
    // Fills the solved map for each sheet of the circuit, calling flatten for those not there yet,
    // which comes back here for the sheets further down.
    void solveSubSheets(const Circuit& circuit, bool debug) {
        for (const auto& [key, item] : circuit.items) {
            if (debug) {
                ostrel::log << ostrel::DEBUG << "Item: " << key << std::endl;
                ostrel::log << ostrel::DEBUG << "    type: " << item.spec.typeName << std::endl;
            }
            if (item.spec.typeName != HIERARCHICAL_SHEET) {
                continue;
            }
            const std::string sub = attribute(item, HIERARCHICAL_SHEET);
            if (solved_.count(sub) != 0) {
                continue;
            }
            // With A showing B and B showing A, open_ holds A and B when the sheet in B asks for
            // A, and the search finds it. Without this the recursion would not end.
            if (std::find(open_.begin(), open_.end(), sub) != open_.end()) {
                throw CircuitFault("The hierarchical sheet " + key + " shows the circuit " + sub +
                                   ", which contains it. A sheet cannot show itself.");
            }
            ostrel::log << ostrel::DEBUG << "Solving hierarchical sheet" << key << std::endl;
            const Circuit* found = circuits_(sub);
            if (found == nullptr && !sub.empty()) {
                // Flattened as nothing, it would leave the sheet's whole circuit out of the image without a word.
                throw CircuitFault("The hierarchical sheet " + key + " shows the circuit \"" + sub +
                                   "\", which the project does not hold.");
            }
            // A copy, because flatten refreshes specs in place and the project's circuit is const.
            // A sheet without a circuit name that finds none gets an empty circuit, and so an
            // empty netlist.
            Circuit subCircuit = found == nullptr ? Circuit() : *found;
            IntermediateNetlist subNetlist = flatten(subCircuit, sub);
            // Stored only once complete, so no sheet can pick up a half-built netlist.
            solved_.insert_or_assign(sub, std::move(subNetlist));
        }
    }

    CircuitLookup circuits_;
    const ProjectSpec& projectSpec_;
    // Owned by the caller, who can read the sub-circuits' netlists after the call.
    std::map<std::string, IntermediateNetlist>& solved_;
    const ItemSpecUpdate& updateSpec_;
    std::vector<std::string> open_; // the circuits being flattened, outermost first
};

} // namespace

std::string NetlistPad::getNetlistId() const {
    return owner + "." + std::to_string(number);
}

namespace {

// The update function refers to the factory, which was given the catalogue's address, so all three
// are locals that live until flatten returns.
IntermediateNetlist flattenWithOwnFactory(Circuit& circuit, CircuitLookup circuits, const ProjectSpec& projectSpec,
                                          std::map<std::string, IntermediateNetlist>& solved) {
    // One factory serves the whole flattening: the update depends only on the item and the project, and building a
    // catalogue per item would dominate the cost.
    const CircuitItemsSpec catalogue;
    const CircuitItemFactory factory(&catalogue);
    const ItemSpecUpdate update = [&factory](DesignItem& item, const ProjectSpec& spec) {
        factory.updateItemSpec(item, spec);
    };
    Flattener flattener(std::move(circuits), projectSpec, solved, update);
    return flattener.flatten(circuit, circuit.path.getName());
}

// The lookup keeps a reference to the map and hands out pointers into it, so the map must stay
// alive and unchanged while the lookup is in use.
CircuitLookup lookupIn(const std::map<std::string, Circuit>& circuits) {
    return [&circuits](const std::string& name) {
        const auto found = circuits.find(name);
        return found == circuits.end() ? nullptr : &found->second;
    };
}

// As above, and a null pointer stored in the map counts as a circuit the project lacks.
CircuitLookup lookupIn(const std::map<std::string, std::shared_ptr<const Circuit>>& circuits) {
    return [&circuits](const std::string& name) -> const Circuit* {
        const auto found = circuits.find(name);
        return found == circuits.end() ? nullptr : found->second.get();
    };
}

} // namespace

// The top circuit goes in under its path name, so a sheet below that shows it again is recognised
// as a cycle.
IntermediateNetlist _getHierarchicalNetlist(Circuit& circuit, const std::map<std::string, Circuit>& circuits,
                                            const ProjectSpec& projectSpec,
                                            std::map<std::string, IntermediateNetlist>& solved,
                                            const ItemSpecUpdate& updateSpec) {
    Flattener flattener(lookupIn(circuits), projectSpec, solved, updateSpec);
    return flattener.flatten(circuit, circuit.path.getName());
}

IntermediateNetlist _getHierarchicalNetlist(Circuit& circuit, const std::map<std::string, Circuit>& circuits,
                                            const ProjectSpec& projectSpec,
                                            std::map<std::string, IntermediateNetlist>& solved) {
    return flattenWithOwnFactory(circuit, lookupIn(circuits), projectSpec, solved);
}

IntermediateNetlist _getHierarchicalNetlist(Circuit& circuit,
                                            const std::map<std::string, std::shared_ptr<const Circuit>>& circuits,
                                            const ProjectSpec& projectSpec,
                                            std::map<std::string, IntermediateNetlist>& solved) {
    return flattenWithOwnFactory(circuit, lookupIn(circuits), projectSpec, solved);
}

IntermediateNetlist getProjectNetlist(Circuit& circuit, const ProjectSpec& projectSpec,
                                      std::map<std::string, IntermediateNetlist>& solved,
                                      const ItemSpecUpdate& updateSpec) {
    Flattener flattener(lookupIn(projectSpec.circuits), projectSpec, solved, updateSpec);
    return flattener.flatten(circuit, circuit.path.getName());
}

void updateItemSpec(DesignItem& item, const ProjectSpec& projectSpec) {
    const CircuitItemsSpec catalogue;
    CircuitItemFactory(&catalogue).updateItemSpec(item, projectSpec);
}

// For example, if net 0 touches 3, 3 touches 1, and 2 touches nothing, the walk takes 0, then 3,
// then 1, as net 1 is reached only through 3. The result is two nets: the pads of 0, 3 and 1 in
// that order, then net 2.
void iterativeMerge(std::vector<IntermediateNet>& nets) {
    // Rescanning every pair after each join, as the rule is stated, is cubic. What it computes: the nets fall into
    // groups connected through shared positions or names; each group lands where its earliest net stood, and it
    // gathers its nets by always taking next the earliest net that touches what it has gathered so far. Index the
    // nets by position and by name, then walk each group in that order with a min-heap of net indices.
    const std::size_t count = nets.size();
    std::unordered_map<Position<double>, std::vector<std::uint32_t>> byPosition;
    // The keys view the pads' own strings, so this map must not be searched once pads start to
    // move; the walk below goes through keysOf instead.
    std::unordered_map<std::string_view, std::vector<std::uint32_t>> byName;
    // Points at the lists inside the two maps. An unordered_map keeps its elements in place when
    // it rehashes, so the pointers stay valid while keys are added.
    std::vector<std::vector<std::vector<std::uint32_t>*>> keysOf(count);
    for (std::size_t i = 0; i < count; ++i) {
        const auto index = static_cast<std::uint32_t>(i);
        auto addKey = [&keysOf, i, index](std::vector<std::uint32_t>& holders) {
            // Nets are indexed in rising order, so a look at the last entry is enough to keep a
            // net from being listed twice under a key that several of its pads share.
            if (holders.empty() || holders.back() != index) {
                holders.push_back(index);
                keysOf[i].push_back(&holders);
            }
        };
        forEachList(nets[i], [&](const std::vector<NetlistPad>& pads) {
            for (const NetlistPad& pad : pads) {
                // A NaN coordinate equals nothing, not even itself.
                if (!pad.fromSubSheet && !std::isnan(pad.x) && !std::isnan(pad.y)) {
                    addKey(byPosition[Position<double>{pad.x, pad.y}]);
                }
                if (!pad.net.empty()) {
                    addKey(byName[std::string_view(pad.net)]);
                }
            }
        });
    }

    std::vector<char> taken(count, 0);
    std::vector<IntermediateNet> merged;
    std::priority_queue<std::uint32_t, std::vector<std::uint32_t>, std::greater<>> next;
    std::vector<std::uint32_t> order;
    // The first net not yet taken is the earliest of its group, so groups come out in the order of
    // their earliest nets.
    for (std::size_t first = 0; first < count; ++first) {
        if (taken[first]) {
            continue;
        }
        order.clear();
        next.push(static_cast<std::uint32_t>(first));
        while (!next.empty()) {
            const std::uint32_t i = next.top();
            next.pop();
            // A net can be queued through several keys before its turn comes; only the first
            // occurrence counts.
            if (taken[i]) {
                continue;
            }
            taken[i] = 1;
            order.push_back(i);
            // A key's nets are queued once; emptying the list marks the key as spent.
            for (std::vector<std::uint32_t>* holders : keysOf[i]) {
                for (std::uint32_t j : *holders) {
                    if (!taken[j]) {
                        next.push(j);
                    }
                }
                // Nothing is lost, as the nets listed here are by now taken or queued. It keeps a
                // name shared by many nets, such as "GND", from being scanned again for each of
                // them.
                holders->clear();
            }
        }
        if (order.size() == 1) {
            merged.push_back(std::move(nets[first]));
            continue;
        }
        IntermediateNet net;
        // Appends one kind of pad from the group's nets in the order they were taken, which
        // decides the front pads netName looks at.
        auto gather = [&](auto member) {
            std::size_t size = 0;
            for (std::uint32_t i : order) {
                size += (nets[i].*member).size();
            }
            (net.*member).reserve(size);
            for (std::uint32_t i : order) {
                for (NetlistPad& pad : nets[i].*member) {
                    (net.*member).push_back(std::move(pad));
                }
            }
        };
        gather(&IntermediateNet::hierarchicalPads);
        gather(&IntermediateNet::componentPads);
        gather(&IntermediateNet::groundPads);
        gather(&IntermediateNet::labelPads);
        gather(&IntermediateNet::wirePads);
        merged.push_back(std::move(net));
    }
    nets = std::move(merged);
}

// The cases go by precedence: a net with a label VOUT and pin R1.0 is called "VOUT", and without
// the label "_$$UNNAMED_R1.0". A first pad is used, so the result depends on the pad order
// iterativeMerge leaves.
std::string netName(const IntermediateNet& net, int& unnamedCounter) {
    if (!net.groundPads.empty()) {
        return "GND";
    }
    if (!net.hierarchicalPads.empty()) {
        return net.hierarchicalPads.front().getNetlistId();
    }
    if (!net.labelPads.empty()) {
        return net.labelPads.front().net;
    }
    if (!net.componentPads.empty()) {
        return UNNAMED + net.componentPads.front().getNetlistId();
    }
    if (!net.wirePads.empty()) {
        return UNNAMED + net.wirePads.front().getNetlistId();
    }
    // Only a net without any pads gets here, so the counter moves for those alone.
    return UNNAMED + std::to_string(unnamedCounter++);
}

// Does not check the log threshold itself; flatten does so before calling it, which spares the
// walk over all pads when debugging is off.
void printIntermediateNetlists(const std::vector<IntermediateNet>& nets) {
    const std::string rule(67, '-');
    auto print = [](const char* prefix, const std::vector<NetlistPad>& pads) {
        for (const NetlistPad& pad : pads) {
            ostrel::log << ostrel::DEBUG << prefix << pad.owner << " " << pad.net << " " << pad.number << " " << pad.x
                        << " " << pad.y << std::endl;
        }
    };
    for (const IntermediateNet& net : nets) {
        ostrel::log << ostrel::DEBUG << "Netlist" << rule << std::endl;
        print("Label pin: ", net.labelPads);
        print("Hierarchical pin: ", net.hierarchicalPads);
        print("Component pin: ", net.componentPads);
        print("Ground pin: ", net.groundPads);
        print("Wire pin: ", net.wirePads);
    }
    ostrel::log << ostrel::DEBUG << rule << std::endl;
    // Blank lines set the dump before the merge apart from the one after it.
    for (int i = 0; i < 3; ++i) {
        ostrel::log << ostrel::DEBUG << std::endl;
    }
}

} // namespace ostrel_algo
