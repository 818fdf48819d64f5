#include "compile/WireNormaliser.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <iterator>
#include <memory>
#include <stdexcept>
#include <unordered_map>
#include <utility>

#include "core/Logger.h"
#include "model/ProjectSpec.h"
#include "model/factories/CircuitItemFactory.h"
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

// "%f" of a length: six decimals.
std::string fixedSix(double value) {
    char text[512];
    if (std::isfinite(value)) {
        const auto written = std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, 6);
        return std::string(text, written.ptr);
    }
    std::snprintf(text, sizeof text, "%f", value);
    return text;
}

// Fills `item` as a new Wire item for `wire`. The item may be a recycled one: every member is set anew, and the
// attribute entries it already has are reused where their keys are wanted again.
void fillWireItem(DesignItem& item, const Wire& wire, const DesignItemSpec& wireKind, std::string name) {
    item.spec = wireKind;
    item.error.clear();
    for (auto it = item.attributes.begin(); it != item.attributes.end();) {
        const bool wanted = it->first == "Name" || it->first == "length" ||
                            std::any_of(wireKind.fieldSpecs.begin(), wireKind.fieldSpecs.end(),
                                        [&it](const ItemFieldSpec& field) { return field.key == it->first; });
        it = wanted ? std::next(it) : item.attributes.erase(it);
    }
    for (const ItemFieldSpec& field : wireKind.fieldSpecs) {
        item.attributes[field.key] = field.defaultValue;
    }
    item.x = (wire.start.pos.x + wire.end.pos.x) / 2.0;
    item.y = (wire.start.pos.y + wire.end.pos.y) / 2.0;
    item.attributes["length"] =
        fixedSix(std::abs(wire.start.pos.x - wire.end.pos.x) + std::abs(wire.start.pos.y - wire.end.pos.y));
    item.orientation = wire.start.pos.y != wire.end.pos.y ? Orientation{0.0, 1.0} : Orientation{1.0, 0.0};
    item.attributes["Name"] = std::move(name);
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
    node.key() = name;
    fillWireItem(node.mapped(), wire, wireKind, std::move(name));
    updateSpec(node.mapped());
    circuit.items.insert(std::move(node));
}

// The elements in sorted order without equal ones, as positions into `items`; of equal elements the first keeps its
// place, as inserting into a set would. Sorting positions spares moving the (heavy) elements.
template <typename T> std::vector<std::uint32_t> sortedUniqueOrder(const std::vector<T>& items) {
    std::vector<std::uint32_t> order(items.size());
    for (std::size_t i = 0; i < order.size(); ++i) {
        order[i] = static_cast<std::uint32_t>(i);
    }
    if (!std::is_sorted(items.begin(), items.end())) {
        std::stable_sort(order.begin(), order.end(),
                         [&items](std::uint32_t a, std::uint32_t b) { return items[a] < items[b]; });
    }
    order.erase(std::unique(order.begin(), order.end(),
                            [&items](std::uint32_t a, std::uint32_t b) { return items[a] == items[b]; }),
                order.end());
    return order;
}

// Node positions, sorted; looked up by exact position.
class NodeSet {
public:
    explicit NodeSet(const std::vector<Pad>& sortedPads) {
        positions_.reserve(sortedPads.size());
        for (const Pad& pad : sortedPads) {
            if (positions_.empty() || !(positions_.back() == pad.pos)) {
                positions_.push_back(pad.pos);
            }
        }
    }
    bool contains(const Position<double>& position) const {
        return std::binary_search(positions_.begin(), positions_.end(), position);
    }

private:
    std::vector<Position<double>> positions_;
};

// Merges the wires of one line (phases 5 and 6). `group` is in wire order.
std::vector<Wire> mergeGroup(const std::vector<const Wire*>& group, bool vertical, double key, const NodeSet& nodes) {
    const bool debug = debugOn();
    if (debug) {
        ostrel::log << ostrel::DEBUG << "merging group @" << key << std::endl;
        for (const Wire* wire : group) {
            ostrel::log << ostrel::DEBUG << "    ";
            ppos(wire->start.pos);
            ostrel::log << " to ";
            ppos(wire->end.pos);
            ostrel::log << std::endl;
        }
    }
    std::vector<Wire> merged;
    Wire current = *group.front();
    for (std::size_t i = 1; i < group.size(); ++i) {
        const Wire& next = *group[i];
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
            current = next;
            continue;
        }
        if (nextStart == currentEnd) {
            const Position<double> touch =
                vertical ? Position<double>{key, currentEnd} : Position<double>{currentEnd, next.start.pos.y};
            if (nodes.contains(touch)) {
                merged.push_back(std::move(current));
                current = next;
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

// Cuts each wire at the cut points strictly inside it; `cuts` are sorted along the line, one per coordinate.
void cutWires(std::vector<Wire>&& wires, const std::vector<const Pad*>& cuts, bool vertical, std::vector<Wire>& out) {
    const bool debug = debugOn();
    for (Wire& wire : wires) {
        const double from = along(wire.start, vertical);
        const double to = along(wire.end, vertical);
        auto first = std::upper_bound(cuts.begin(), cuts.end(), from,
                                      [vertical](double v, const Pad* p) { return v < along(*p, vertical); });
        auto last = std::lower_bound(first, cuts.end(), to,
                                     [vertical](const Pad* p, double v) { return along(*p, vertical) < v; });
        if (first >= last) {
            out.push_back(std::move(wire));
            continue;
        }
        Pad pieceStart = wire.start;
        for (auto it = first; it != last; ++it) {
            if (debug) {
                ostrel::log << ostrel::DEBUG << "cutting wire@" << pieceStart.pos.x << "," << pieceStart.pos.y << "  "
                            << wire.end.pos.x << "," << wire.end.pos.y << std::endl;
            }
            out.push_back(Wire{pieceStart, Pad{(*it)->pos, wire.end.type}, "", wire.vertical});
            pieceStart = Pad{(*it)->pos, wire.start.type};
        }
        out.push_back(Wire{pieceStart, wire.end, "", wire.vertical});
    }
}

// Keeps the first pad of each run of equal coordinates along the line.
void uniqueAlong(std::vector<const Pad*>& cuts, bool vertical) {
    cuts.erase(
        std::unique(cuts.begin(), cuts.end(),
                    [vertical](const Pad* a, const Pad* b) { return along(*a, vertical) == along(*b, vertical); }),
        cuts.end());
}

// A run of elements sharing one key, found in a vector sorted by that key.
template <typename T, typename Key>
std::pair<typename std::vector<T>::const_iterator, typename std::vector<T>::const_iterator>
runOf(const std::vector<T>& sorted, double key, Key keyOf) {
    auto first = std::lower_bound(sorted.begin(), sorted.end(), key,
                                  [&keyOf](const T& item, double k) { return keyOf(item) < k; });
    auto last =
        std::upper_bound(first, sorted.end(), key, [&keyOf](double k, const T& item) { return k < keyOf(item); });
    return {first, last};
}

struct CoreResult {
    std::vector<Wire> wires;          // the pieces, as made
    std::vector<std::uint32_t> order; // the pieces to keep, in wire order, one of each set of equal ones
    std::vector<Pad> pads;            // the input pads and the junctions and loose ends found; sorted, without repeats
};

// The core over sorted vectors. `wires` (pointers) and `pads` are sorted and hold no equal elements. The phases are
// those of the wire-set form; hashed groupings are replaced by sorting, which gives the same groups in a fixed order.
CoreResult runCore(const std::vector<const Wire*>& wires, const std::vector<Pad>& pads) {
    const bool debug = debugOn();

    ostrel::log << ostrel::DEBUG << "Adding nodes from wires" << std::endl;
    std::vector<Pad> ends;
    ends.reserve(wires.size() * 2);
    for (const Wire* wire : wires) {
        for (const Pad* end : {&wire->start, &wire->end}) {
            ends.push_back(*end);
            if (debug) {
                ostrel::log << ostrel::DEBUG << "Added node from wire: " << end->pos.x << ", " << end->pos.y
                            << std::endl;
            }
        }
    }
    std::sort(ends.begin(), ends.end());

    ostrel::log << ostrel::DEBUG << "Keeping true nodes" << std::endl;
    std::vector<Pad> found;
    for (std::size_t i = 0; i < ends.size();) {
        std::size_t j = i;
        bool hasVertical = false;
        bool hasHorizontal = false;
        while (j < ends.size() && ends[j].pos == ends[i].pos) {
            hasVertical = hasVertical || ends[j].type == Pad::VERTICAL_END;
            hasHorizontal = hasHorizontal || ends[j].type == Pad::HORIZONTAL_END;
            ++j;
        }
        const Position<double> pos = ends[i].pos;
        if (debug) {
            ostrel::log << ostrel::DEBUG << "checking node@" << pos.x << ", " << pos.y << std::endl;
            ostrel::log << ostrel::DEBUG << "it has " << (j - i) << " pads" << std::endl;
            for (std::size_t k = i; k < j; ++k) {
                ostrel::log << ostrel::DEBUG << "  type" << ends[k].type << std::endl;
            }
        }
        if (hasVertical && hasHorizontal) {
            found.push_back(Pad{pos, Pad::NODE});
            if (debug) {
                ostrel::log << ostrel::DEBUG << "Added true node from wire: " << pos.x << ", " << pos.y << std::endl;
            }
        } else if (j - i == 1 && (ends[i].type == Pad::VERTICAL_END || ends[i].type == Pad::HORIZONTAL_END)) {
            found.push_back(ends[i]);
            if (debug) {
                ostrel::log << ostrel::DEBUG << "Added true node from single wire" << std::endl;
            }
        }
        i = j;
    }
    CoreResult result;
    result.pads.reserve(pads.size() + found.size());
    std::merge(pads.begin(), pads.end(), found.begin(), found.end(), std::back_inserter(result.pads));
    result.pads.erase(std::unique(result.pads.begin(), result.pads.end()), result.pads.end());
    const NodeSet nodes(result.pads);

    ostrel::log << ostrel::DEBUG << "Separating wires into h and v" << std::endl;
    // Vertical groups share start x, which leads the wire order, so they are runs of the sorted wires already;
    // horizontal groups share start y and need a stable sort to keep wire order inside each.
    std::vector<const Wire*> vertical;
    std::vector<const Wire*> horizontal;
    for (const Wire* wire : wires) {
        (wire->vertical ? vertical : horizontal).push_back(wire);
    }
    std::stable_sort(horizontal.begin(), horizontal.end(),
                     [](const Wire* a, const Wire* b) { return a->start.pos.y < b->start.pos.y; });

    ostrel::log << ostrel::DEBUG << "creating pad maps" << std::endl;
    std::vector<const Pad*> padsByX; // cut vertical wires: pins, junctions and loose ends of horizontal wires
    std::vector<const Pad*> padsByY; // cut horizontal wires: pins, junctions and loose ends of vertical wires
    for (const Pad& pad : result.pads) {
        if (debug) {
            ostrel::log << ostrel::DEBUG << "pushing pad with type " << pad.type << std::endl;
            ostrel::log << ostrel::DEBUG;
            ppos(pad.pos);
            ostrel::log << std::endl;
        }
        if (pad.type == Pad::NODE || pad.type == Pad::HORIZONTAL_END) {
            padsByX.push_back(&pad);
        }
        if (pad.type == Pad::NODE || pad.type == Pad::VERTICAL_END) {
            padsByY.push_back(&pad);
        }
    }
    std::stable_sort(padsByY.begin(), padsByY.end(), [](const Pad* a, const Pad* b) { return a->pos.y < b->pos.y; });

    // Splits pointers sorted by a key into groups of equal key.
    auto groupsOf = [](const std::vector<const Wire*>& sorted, auto keyOf) {
        std::vector<std::vector<const Wire*>> groups;
        for (std::size_t i = 0; i < sorted.size(); ++i) {
            if (i == 0 || keyOf(*sorted[i]) != keyOf(*sorted[i - 1])) {
                groups.emplace_back();
            }
            groups.back().push_back(sorted[i]);
        }
        return groups;
    };
    const auto startX = [](const Wire& w) { return w.start.pos.x; };
    const auto startY = [](const Wire& w) { return w.start.pos.y; };

    ostrel::log << ostrel::DEBUG << "merging V overlapping wires" << std::endl;
    std::vector<std::pair<double, std::vector<Wire>>> mergedVertical;
    for (const auto& group : groupsOf(vertical, startX)) {
        const double x = group.front()->start.pos.x;
        mergedVertical.emplace_back(x, mergeGroup(group, true, x, nodes));
    }
    ostrel::log << ostrel::DEBUG << "merging H overlapping wires" << std::endl;
    std::vector<std::pair<double, std::vector<Wire>>> mergedHorizontal;
    for (const auto& group : groupsOf(horizontal, startY)) {
        const double y = group.front()->start.pos.y;
        mergedHorizontal.emplace_back(y, mergeGroup(group, false, y, nodes));
    }

    std::vector<Wire> pieces;
    pieces.reserve(wires.size() + found.size());
    std::vector<const Pad*> cuts;
    ostrel::log << ostrel::DEBUG << "cutting wires v" << std::endl;
    for (auto& [x, merged] : mergedVertical) {
        const auto [first, last] = runOf(padsByX, x, [](const Pad* p) { return p->pos.x; });
        cuts.assign(first, last);
        uniqueAlong(cuts, true);
        cutWires(std::move(merged), cuts, true, pieces);
    }
    ostrel::log << ostrel::DEBUG << "cutting wires h" << std::endl;
    for (auto& [y, merged] : mergedHorizontal) {
        const auto [first, last] = runOf(padsByY, y, [](const Pad* p) { return p->pos.y; });
        cuts.assign(first, last);
        uniqueAlong(cuts, false);
        cutWires(std::move(merged), cuts, false, pieces);
    }

    result.order = sortedUniqueOrder(pieces);
    result.wires = std::move(pieces);
    return result;
}

// The pieces a pass keeps, in wire order.
std::vector<const Wire*> keptWires(const CoreResult& result) {
    std::vector<const Wire*> kept;
    kept.reserve(result.order.size());
    for (std::uint32_t i : result.order) {
        kept.push_back(&result.wires[i]);
    }
    return kept;
}

bool passChangedNothing(const std::vector<const Wire*>& input, const CoreResult& result) {
    if (input.size() != result.order.size()) {
        return false;
    }
    for (std::size_t k = 0; k < input.size(); ++k) {
        const Wire& out = result.wires[result.order[k]];
        if (!(*input[k] == out) || input[k]->name != out.name) {
            return false;
        }
    }
    return true;
}

// A pass decides which wire ends are junctions and loose ends before it merges, so its result need not be final:
// where two wires of one direction start together, no end counts, yet after they merge a single loose end is left
// there that must cut the wire it stops on; and a wire swallowed by a longer one has already cut, with its loose
// ends, wires that nothing ends on any more. Passes are repeated, over the same pins, until one changes nothing, so
// that the result is a normal form and every point where wires visibly connect is a wire end. The cap only guards
// against a sheet that never settles.
constexpr int kMaxPasses = 8;

CoreResult runPasses(const std::vector<const Wire*>& wires, const std::vector<Pad>& pins) {
    CoreResult result = runCore(wires, pins);
    if (passChangedNothing(wires, result)) {
        return result;
    }
    for (int pass = 1; pass < kMaxPasses; ++pass) {
        const CoreResult previous = std::move(result);
        const std::vector<const Wire*> input = keptWires(previous);
        result = runCore(input, pins);
        if (passChangedNothing(input, result)) {
            return result;
        }
    }
    ostrel::log << ostrel::WARNING << "Wire normalisation did not settle after " << kMaxPasses << " passes"
                << std::endl;
    return result;
}

// A wire can be cut in one pass and its pieces merged back in a later one: it comes out where it went in, but the
// cut took its name. A nameless result wire equal to an input wire takes that wire's name, unless another result
// wire carries it already, so an unchanged wire (and every net named after its pins) keeps its name. `wires` is
// sorted and holds no equal wires.
void restoreUnchangedNames(CoreResult& result, const std::vector<const Wire*>& wires) {
    std::set<std::string> taken;
    for (std::uint32_t i : result.order) {
        if (!result.wires[i].name.empty()) {
            taken.insert(result.wires[i].name);
        }
    }
    for (std::uint32_t i : result.order) {
        Wire& wire = result.wires[i];
        if (!wire.name.empty()) {
            continue;
        }
        const auto found =
            std::lower_bound(wires.begin(), wires.end(), &wire, [](const Wire* a, const Wire* b) { return *a < *b; });
        if (found != wires.end() && **found == wire && !(*found)->name.empty() && taken.insert((*found)->name).second) {
            wire.name = (*found)->name;
        }
    }
}

CoreResult runToNormalForm(const std::vector<const Wire*>& wires, const std::vector<Pad>& pins) {
    CoreResult result = runPasses(wires, pins);
    restoreUnchangedNames(result, wires);
    return result;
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
    uniqueAlong(cuts, vertical);
    std::vector<Wire> result;
    result.reserve(wires.size());
    cutWires(std::vector<Wire>(wires), cuts, vertical, result);
    return result;
}

Wiring simplifyCircuit(Wiring wiring) {
    std::vector<const Wire*> wires;
    wires.reserve(wiring.wires.size());
    for (const Wire& wire : wiring.wires) {
        wires.push_back(&wire);
    }
    const std::vector<Pad> pads(wiring.pads.begin(), wiring.pads.end());
    CoreResult result = runToNormalForm(wires, pads);
    // Both are sorted, so the sets are built in linear time.
    std::set<Wire> resultWires;
    for (std::uint32_t i : result.order) {
        resultWires.insert(resultWires.end(), std::move(result.wires[i]));
    }
    wiring.wires = std::move(resultWires);
    wiring.pads = std::set<Pad>(result.pads.begin(), result.pads.end());
    return wiring;
}

namespace {

// The Wire kind as the factory makes it, and its spec update against an empty project.
struct FactoryWire {
    explicit FactoryWire(CircuitItemFactory& factory)
        : prototype(factory.createItem(CircuitItemsSpec::Wire)),
          update([&factory](DesignItem& item) { factory.updateItemSpec(item, ProjectSpec()); }) {
        if (!prototype) {
            throw std::logic_error("The circuit catalogue has no Wire kind");
        }
    }
    std::unique_ptr<DesignItem> prototype;
    WireSpecUpdate update;
};

} // namespace

void simplifyCircuit(Circuit& circuit, CircuitItemFactory& factory) {
    const FactoryWire wire(factory);
    simplifyCircuit(circuit, wire.prototype->spec, wire.update);
}

void mergeWire(Circuit& circuit, const Wire& wire, CircuitItemFactory& factory) {
    const FactoryWire kind(factory);
    mergeWire(circuit, wire, kind.prototype->spec, kind.update);
}

void mergeWire(Circuit& circuit, const Wire& wire, const DesignItemSpec& wireKind, const WireSpecUpdate& updateSpec) {
    WireNamer namer(circuit, wireKind.shortName);
    std::vector<ItemNode> spare;
    addWireItem(circuit, wire, wireKind, updateSpec, namer, spare);
}

void simplifyCircuit(Circuit& circuit, const DesignItemSpec& wireKind, const WireSpecUpdate& updateSpec) {
    std::vector<Wire> wires;
    std::vector<Pad> pins;
    using ItemIterator = std::unordered_map<std::string, DesignItem>::const_iterator;
    std::vector<ItemIterator> wireItems; // extracting by position spares hashing every key again
    // Sized up front (most parts have two pins): these are large, and growing them by doubling touches twice the
    // memory.
    pins.reserve(circuit.items.size() * 2);
    wires.reserve(circuit.items.size());
    wireItems.reserve(circuit.items.size());
    for (auto entry = circuit.items.cbegin(); entry != circuit.items.cend(); ++entry) {
        const DesignItem& item = entry->second;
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
            wireItems.push_back(entry); // a wire without two pins connects nothing
            continue;
        }
        Position<double> a = boardPoint(item, item.spec.pads[0]);
        Position<double> b = boardPoint(item, item.spec.pads[1]);
        if (!isNumber(a) || !isNumber(b)) {
            continue; // cannot be placed on the sheet; kept untouched
        }
        wireItems.push_back(entry);
        if (a == b) {
            continue;
        }
        // Wires read from a file may run backwards (turned by -1 or -i); the core expects start before end.
        if (b < a) {
            std::swap(a, b);
        }
        const bool vertical = a.x == b.x;
        const std::int32_t type = vertical ? Pad::VERTICAL_END : Pad::HORIZONTAL_END;
        wires.push_back(Wire{Pad{a, type}, Pad{b, type}, name, vertical});
    }
    // As in a set: of equal wires the first met keeps its name.
    std::vector<const Wire*> sortedWires;
    sortedWires.reserve(wires.size());
    for (std::uint32_t i : sortedUniqueOrder(wires)) {
        sortedWires.push_back(&wires[i]);
    }
    std::sort(pins.begin(), pins.end());
    pins.erase(std::unique(pins.begin(), pins.end()), pins.end());

    const CoreResult result = runToNormalForm(sortedWires, pins);

    std::vector<ItemNode> spare;
    spare.reserve(wireItems.size());
    for (const ItemIterator& entry : wireItems) {
        spare.push_back(circuit.items.extract(entry));
    }
    WireNamer namer(circuit, wireKind.shortName);
    for (std::uint32_t i : result.order) {
        if (const Wire& wire = result.wires[i]; !wire.name.empty()) {
            addWireItem(circuit, wire, wireKind, updateSpec, namer, spare);
        }
    }
    for (std::uint32_t i : result.order) {
        if (const Wire& wire = result.wires[i]; wire.name.empty()) {
            addWireItem(circuit, wire, wireKind, updateSpec, namer, spare);
        }
    }
}

} // namespace ostrel_algo
