#include "compile/WireNormaliser.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include "app/Logger.h"
#include "model/items/ItemOrientation.h"

namespace ostrel_algo {

namespace {

bool debugOn() {
    return ostrel::log.threshold() <= ostrel::DEBUG;
}

bool isNumber(const Position<double>& p) {
    return !std::isnan(p.x) && !std::isnan(p.y);
}

double along(const Pad& pad, bool vertical) {
    return vertical ? pad.pos.y : pad.pos.x;
}

using NodeSet = std::unordered_set<Position<double>>;

// Hands out "Wire1", "Wire2", ... as the smallest number whose key the circuit lacks. While wires are only added,
// the smallest free number never goes down, so the search resumes where it stopped.
class WireNamer {
public:
    WireNamer(const Circuit& circuit, std::string prefix) : circuit_(circuit), prefix_(std::move(prefix)) {}

    std::string next() {
        std::string name = prefix_ + std::to_string(number_);
        while (circuit_.items.count(name) != 0) {
            ++number_;
            name = prefix_ + std::to_string(number_);
        }
        return name;
    }

private:
    const Circuit& circuit_;
    std::string prefix_;
    unsigned long long number_ = 1;
};

// Fills `item` as a new Wire item for `wire`. The item may be a recycled one: every member is set anew.
void fillWireItem(DesignItem& item, const Wire& wire, const DesignItemSpec& wireKind, const std::string& name) {
    item.spec = wireKind;
    item.error.clear();
    item.attributes.clear();
    for (const ItemFieldSpec& field : wireKind.fieldSpecs) {
        item.attributes[field.key] = field.defaultValue;
    }
    item.x = (wire.start.pos.x + wire.end.pos.x) / 2.0;
    item.y = (wire.start.pos.y + wire.end.pos.y) / 2.0;
    const double length = std::abs(wire.start.pos.x - wire.end.pos.x) + std::abs(wire.start.pos.y - wire.end.pos.y);
    char text[512];
    std::snprintf(text, sizeof text, "%f", length);
    item.attributes["length"] = text;
    item.orientation = wire.start.pos.y != wire.end.pos.y ? Orientation{0.0, 1.0} : Orientation{1.0, 0.0};
    item.attributes["Name"] = name;
}

std::string wireItemName(const Circuit& circuit, const Wire& wire, WireNamer& namer) {
    if (wire.name.empty() || circuit.items.count(wire.name) != 0) {
        return namer.next();
    }
    return wire.name;
}

// The map nodes of the Wire items taken out of the circuit, reused for the new ones to spare allocations.
using ItemNode = std::unordered_map<std::string, DesignItem>::node_type;

void addWireItem(Circuit& circuit, const Wire& wire, const DesignItemSpec& wireKind, const WireSpecUpdate& updateSpec,
                 WireNamer& namer, std::vector<ItemNode>& spare) {
    std::string name = wireItemName(circuit, wire, namer);
    if (spare.empty()) {
        DesignItem item;
        fillWireItem(item, wire, wireKind, name);
        updateSpec(item);
        circuit.items.insert_or_assign(std::move(name), std::move(item));
        return;
    }
    ItemNode node = std::move(spare.back());
    spare.pop_back();
    fillWireItem(node.mapped(), wire, wireKind, name);
    updateSpec(node.mapped());
    node.key() = std::move(name);
    circuit.items.insert(std::move(node));
}

// Merges the wires of one line (phases 5 and 6). `group` is in wire order, as the wire set hands them out.
std::vector<Wire> mergeGroup(std::vector<Wire> group, bool vertical, double key, const NodeSet& nodes) {
    const bool debug = debugOn();
    if (debug) {
        ostrel::log << ostrel::DEBUG << "merging group @" << key << std::endl;
        for (const Wire& wire : group) {
            ostrel::log << ostrel::DEBUG << "    ";
            ppos(wire.start.pos);
            ostrel::log << " to ";
            ppos(wire.end.pos);
            ostrel::log << std::endl;
        }
    }
    if (group.size() <= 1) {
        return group;
    }
    std::vector<Wire> merged;
    Wire current = std::move(group.front());
    for (std::size_t i = 1; i < group.size(); ++i) {
        Wire& next = group[i];
        const double currentEnd = along(current.end, vertical);
        const double nextStart = along(next.start, vertical);
        if (debug) {
            ostrel::log << ostrel::DEBUG << "Current wire start: " << along(current.start, vertical) << std::endl;
            ostrel::log << ostrel::DEBUG << "Current wire end: " << currentEnd << std::endl;
            ostrel::log << ostrel::DEBUG << "Next wire start: " << nextStart << std::endl;
            ostrel::log << ostrel::DEBUG << "Next wire end: " << along(next.end, vertical) << std::endl;
            ostrel::log << ostrel::DEBUG << " -------------------" << std::endl;
        }
        if (nextStart > currentEnd) {
            merged.push_back(std::move(current));
            current = std::move(next);
            continue;
        }
        if (nextStart == currentEnd) {
            const Position<double> touch =
                vertical ? Position<double>{key, currentEnd} : Position<double>{currentEnd, next.start.pos.y};
            if (nodes.count(touch) != 0) {
                merged.push_back(std::move(current));
                current = std::move(next);
                continue;
            }
        }
        if (along(next.end, vertical) > currentEnd) {
            if (debug) {
                ostrel::log << ostrel::DEBUG << "merge @" << along(next.end, vertical) << std::endl;
            }
            current.end.pos = next.end.pos;
        }
    }
    merged.push_back(std::move(current));
    return merged;
}

} // namespace

void ppos(const Position<double>& position) {
    ostrel::log << "{" << position.x << "," << position.y << "}";
}

std::vector<Wire> sliceWires(const std::vector<Wire>& wires, const std::vector<Pad>& pads, bool vertical) {
    // Cutting at each pad in turn leaves the pieces between consecutive cut points, and of several pads at one
    // coordinate only the first cuts (the others then lie on a piece's end). So sort the cut points once and take
    // each wire's run of them.
    std::vector<const Pad*> cuts;
    cuts.reserve(pads.size());
    for (const Pad& pad : pads) {
        if (!std::isnan(along(pad, vertical))) {
            cuts.push_back(&pad);
        }
    }
    std::stable_sort(cuts.begin(), cuts.end(),
                     [vertical](const Pad* a, const Pad* b) { return along(*a, vertical) < along(*b, vertical); });
    cuts.erase(
        std::unique(cuts.begin(), cuts.end(),
                    [vertical](const Pad* a, const Pad* b) { return along(*a, vertical) == along(*b, vertical); }),
        cuts.end());

    const bool debug = debugOn();
    std::vector<Wire> result;
    result.reserve(wires.size());
    for (const Wire& wire : wires) {
        const double from = along(wire.start, vertical);
        const double to = along(wire.end, vertical);
        auto first = std::upper_bound(cuts.begin(), cuts.end(), from,
                                      [vertical](double v, const Pad* p) { return v < along(*p, vertical); });
        auto last = std::lower_bound(first, cuts.end(), to,
                                     [vertical](const Pad* p, double v) { return along(*p, vertical) < v; });
        if (first >= last) {
            result.push_back(wire);
            continue;
        }
        Pad pieceStart = wire.start;
        for (auto it = first; it != last; ++it) {
            if (debug) {
                ostrel::log << ostrel::DEBUG << "cutting wire@" << pieceStart.pos.x << "," << pieceStart.pos.y << "  "
                            << wire.end.pos.x << "," << wire.end.pos.y << std::endl;
            }
            result.push_back(Wire{pieceStart, Pad{(*it)->pos, wire.end.type}, "", wire.vertical});
            pieceStart = Pad{(*it)->pos, wire.start.type};
        }
        result.push_back(Wire{pieceStart, wire.end, "", wire.vertical});
    }
    return result;
}

Wiring simplifyCircuit(Wiring wiring) {
    const bool debug = debugOn();

    ostrel::log << ostrel::DEBUG << "Adding nodes from wires" << std::endl;
    std::unordered_map<Position<double>, std::vector<Pad>> ends;
    ends.reserve(wiring.wires.size() * 2);
    for (const Wire& wire : wiring.wires) {
        for (const Pad* end : {&wire.start, &wire.end}) {
            ends[end->pos].push_back(*end);
            if (debug) {
                ostrel::log << ostrel::DEBUG << "Added node from wire: " << end->pos.x << ", " << end->pos.y
                            << std::endl;
            }
        }
    }

    ostrel::log << ostrel::DEBUG << "Keeping true nodes" << std::endl;
    NodeSet nodes;
    nodes.reserve(wiring.pads.size() + ends.size());
    for (const Pad& pad : wiring.pads) {
        nodes.insert(pad.pos);
    }
    for (const auto& [pos, list] : ends) {
        if (debug) {
            ostrel::log << ostrel::DEBUG << "checking node@" << pos.x << ", " << pos.y << std::endl;
            ostrel::log << ostrel::DEBUG << "it has " << list.size() << " pads" << std::endl;
            for (const Pad& end : list) {
                ostrel::log << ostrel::DEBUG << "  type" << end.type << std::endl;
            }
        }
        const bool hasVertical =
            std::any_of(list.begin(), list.end(), [](const Pad& p) { return p.type == Pad::VERTICAL_END; });
        const bool hasHorizontal =
            std::any_of(list.begin(), list.end(), [](const Pad& p) { return p.type == Pad::HORIZONTAL_END; });
        if (hasVertical && hasHorizontal) {
            wiring.pads.insert(Pad{pos, Pad::NODE});
            nodes.insert(pos);
            if (debug) {
                ostrel::log << ostrel::DEBUG << "Added true node from wire: " << pos.x << ", " << pos.y << std::endl;
            }
        } else if (list.size() == 1 &&
                   (list.front().type == Pad::VERTICAL_END || list.front().type == Pad::HORIZONTAL_END)) {
            wiring.pads.insert(Pad{pos, list.front().type});
            nodes.insert(pos);
            if (debug) {
                ostrel::log << ostrel::DEBUG << "Added true node from single wire" << std::endl;
            }
        }
    }

    ostrel::log << ostrel::DEBUG << "Separating wires into h and v" << std::endl;
    // Filled from the ordered set, so every group is already in wire order.
    std::unordered_map<double, std::vector<Wire>> verticalGroups;
    std::unordered_map<double, std::vector<Wire>> horizontalGroups;
    for (const Wire& wire : wiring.wires) {
        if (wire.vertical) {
            verticalGroups[wire.start.pos.x].push_back(wire);
        } else {
            horizontalGroups[wire.start.pos.y].push_back(wire);
        }
    }

    ostrel::log << ostrel::DEBUG << "creating pad maps" << std::endl;
    std::unordered_map<double, std::vector<Pad>> padsByX;
    std::unordered_map<double, std::vector<Pad>> padsByY;
    for (const Pad& pad : wiring.pads) {
        if (debug) {
            ostrel::log << ostrel::DEBUG << "pushing pad with type " << pad.type << std::endl;
            ostrel::log << ostrel::DEBUG;
            ppos(pad.pos);
            ostrel::log << std::endl;
        }
        // Only lines that hold wires need their pads.
        if ((pad.type == Pad::NODE || pad.type == Pad::HORIZONTAL_END) && verticalGroups.count(pad.pos.x) != 0) {
            padsByX[pad.pos.x].push_back(pad);
        }
        if ((pad.type == Pad::NODE || pad.type == Pad::VERTICAL_END) && horizontalGroups.count(pad.pos.y) != 0) {
            padsByY[pad.pos.y].push_back(pad);
        }
    }

    ostrel::log << ostrel::DEBUG << "merging V overlapping wires" << std::endl;
    for (auto& [x, group] : verticalGroups) {
        group = mergeGroup(std::move(group), true, x, nodes);
    }
    ostrel::log << ostrel::DEBUG << "merging H overlapping wires" << std::endl;
    for (auto& [y, group] : horizontalGroups) {
        group = mergeGroup(std::move(group), false, y, nodes);
    }

    std::set<Wire> result;
    static const std::vector<Pad> noPads;
    ostrel::log << ostrel::DEBUG << "cutting wires v" << std::endl;
    for (const auto& [x, group] : verticalGroups) {
        const auto pads = padsByX.find(x);
        for (Wire& piece : sliceWires(group, pads == padsByX.end() ? noPads : pads->second, true)) {
            result.insert(std::move(piece));
        }
    }
    ostrel::log << ostrel::DEBUG << "cutting wires h" << std::endl;
    for (const auto& [y, group] : horizontalGroups) {
        const auto pads = padsByY.find(y);
        for (Wire& piece : sliceWires(group, pads == padsByY.end() ? noPads : pads->second, false)) {
            result.insert(std::move(piece));
        }
    }
    wiring.wires = std::move(result);
    return wiring;
}

void mergeWire(Circuit& circuit, const Wire& wire, const DesignItemSpec& wireKind, const WireSpecUpdate& updateSpec) {
    WireNamer namer(circuit, wireKind.shortName);
    std::vector<ItemNode> spare;
    addWireItem(circuit, wire, wireKind, updateSpec, namer, spare);
}

void simplifyCircuit(Circuit& circuit, const DesignItemSpec& wireKind, const WireSpecUpdate& updateSpec) {
    Wiring wiring;
    std::vector<std::string> wireKeys;
    std::vector<Pad> pins; // sorted once below: far cheaper than inserting each into the set
    for (const auto& [key, item] : circuit.items) {
        if (item.spec.typeName != wireKind.typeName) {
            for (const DesignItemPad& pad : item.spec.pads) {
                const Position<double> pos = boardPoint(item, pad);
                if (isNumber(pos)) {
                    pins.push_back(Pad{pos, Pad::NODE});
                }
            }
            continue;
        }
        const std::string& name = item.attributes.at("Name");
        if (item.spec.pads.size() < 2) {
            wireKeys.push_back(key); // a wire without two pins connects nothing
            continue;
        }
        Position<double> a = boardPoint(item, item.spec.pads[0]);
        Position<double> b = boardPoint(item, item.spec.pads[1]);
        if (!isNumber(a) || !isNumber(b)) {
            continue; // cannot be placed on the sheet; kept untouched
        }
        wireKeys.push_back(key);
        if (a == b) {
            continue;
        }
        // Wires read from a file may run backwards (turned by -1 or -i); the core expects start before end.
        if (b < a) {
            std::swap(a, b);
        }
        const bool vertical = a.x == b.x;
        const std::int32_t type = vertical ? Pad::VERTICAL_END : Pad::HORIZONTAL_END;
        wiring.wires.insert(Wire{Pad{a, type}, Pad{b, type}, name, vertical});
    }

    std::sort(pins.begin(), pins.end());
    pins.erase(std::unique(pins.begin(), pins.end()), pins.end());
    wiring.pads.insert(pins.begin(), pins.end());

    Wiring result = simplifyCircuit(std::move(wiring));

    std::vector<ItemNode> spare;
    spare.reserve(wireKeys.size());
    for (const std::string& key : wireKeys) {
        spare.push_back(circuit.items.extract(key));
    }
    WireNamer namer(circuit, wireKind.shortName);
    for (const Wire& wire : result.wires) {
        if (!wire.name.empty()) {
            addWireItem(circuit, wire, wireKind, updateSpec, namer, spare);
        }
    }
    for (const Wire& wire : result.wires) {
        if (wire.name.empty()) {
            addWireItem(circuit, wire, wireKind, updateSpec, namer, spare);
        }
    }
}

} // namespace ostrel_algo
