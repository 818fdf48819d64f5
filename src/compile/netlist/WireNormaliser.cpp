#include "compile/netlist/WireNormaliser.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <iterator>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string_view>
#include <unordered_map>
#include <utility>

#include "compile/netlist/WireNormaliserPasses.h"
#include "core/Logger.h"
#include "core/NumberText.h"
#include "model/ProjectSpec.h"
#include "model/factories/CircuitItemFactory.h"
#include "model/items/ItemOrientation.h"

namespace ostrel_algo {

namespace {

bool isNumber(const Position<double>& p) {
    return !std::isnan(p.x) && !std::isnan(p.y);
}

double along(const Pad& pad, bool vertical) {
    return normaliser::along(pad.pos, vertical);
}

// Hands out "Wire1", "Wire2", ... as the smallest number whose key the circuit lacks. While wires are only added,
// the smallest free number never goes down, so the search resumes where it stopped. Numbers the caller knows to be
// taken (sorted) are passed over without looking their keys up, which on a sheet of thousands of numbered wires is
// most of the search.
class WireNamer {
public:
    WireNamer(const Circuit& circuit, std::string prefix, const std::vector<unsigned long long>* taken = nullptr)
        : circuit_(circuit), prefix_(std::move(prefix)), taken_(taken != nullptr ? *taken : none_) {}

    std::string next() {
        for (;; ++number_) {
            while (known_ < taken_.size() && taken_[known_] < number_) {
                ++known_;
            }
            if (known_ < taken_.size() && taken_[known_] == number_) {
                continue;
            }
            std::string name = prefix_ + std::to_string(number_);
            if (circuit_.items.count(name) == 0) {
                return name;
            }
        }
    }

    // The number `key` gives when it is prefix and number as `next` writes them.
    static std::optional<unsigned long long> numberOf(std::string_view key, std::string_view prefix) {
        if (key.size() <= prefix.size() || key.substr(0, prefix.size()) != prefix) {
            return std::nullopt;
        }
        const std::string_view digits = key.substr(prefix.size());
        unsigned long long number = 0;
        const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), number);
        if (error != std::errc() || end != digits.data() + digits.size() || digits.front() == '0') {
            return std::nullopt;
        }
        return number;
    }

private:
    const Circuit& circuit_;
    std::string prefix_;
    static inline const std::vector<unsigned long long> none_;
    const std::vector<unsigned long long>& taken_;
    std::size_t known_ = 0;
    unsigned long long number_ = 1;
};

// "%f" of a length in the C locale: six decimals. Wires drawn on the grid have whole lengths, written without the
// general conversion.
std::string fixedSix(double value) {
    char text[512];
    constexpr double kExactIntegers = 9007199254740992.0; // 2^53: every whole number below it is a double
    if (value >= 0.0 && value < kExactIntegers && !std::signbit(value) && value == std::floor(value)) {
        const auto written = std::to_chars(text, text + sizeof text, static_cast<std::uint64_t>(value));
        std::string result;
        result.reserve(static_cast<std::size_t>(written.ptr - text) + 7);
        result.append(text, written.ptr);
        result.append(".000000");
        return result;
    }
    return ostrel::number_text::fixed(value, 6);
}

// Fills `item` as a new Wire item from `a` to `b`. The item may be a recycled one: every member is set anew, and the
// attribute entries it already has are reused where their keys are wanted again.
void fillWireItem(DesignItem& item, const Position<double>& a, const Position<double>& b,
                  const DesignItemSpec& wireKind, std::string name) {
    item.spec = wireKind;
    item.error.clear();
    std::string* nameText = nullptr; // the entries met on the way, written without looking them up again
    std::string* lengthText = nullptr;
    for (auto it = item.attributes.begin(); it != item.attributes.end();) {
        if (it->first == "Name" || it->first == "length") {
            (it->first == "Name" ? nameText : lengthText) = &it->second;
            ++it;
            continue;
        }
        const bool wanted = std::any_of(wireKind.fieldSpecs.begin(), wireKind.fieldSpecs.end(),
                                        [&it](const ItemFieldSpec& field) { return field.key == it->first; });
        it = wanted ? std::next(it) : item.attributes.erase(it);
    }
    for (const ItemFieldSpec& field : wireKind.fieldSpecs) {
        item.attributes[field.key] = field.defaultValue;
    }
    item.x = (a.x + b.x) / 2.0;
    item.y = (a.y + b.y) / 2.0;
    std::string length = fixedSix(std::abs(a.x - b.x) + std::abs(a.y - b.y));
    if (lengthText != nullptr) {
        *lengthText = std::move(length);
    } else {
        item.attributes["length"] = std::move(length);
    }
    item.orientation = a.y != b.y ? Orientation{0.0, 1.0} : Orientation{1.0, 0.0};
    if (nameText != nullptr) {
        *nameText = std::move(name);
    } else {
        item.attributes["Name"] = std::move(name);
    }
}

using normaliser::along;
using normaliser::cutSegs;
using normaliser::ItemNode;
using normaliser::kNameless;
using normaliser::normalise;
using normaliser::resultPads;
using normaliser::Scratch;
using normaliser::ScratchLease;
using normaliser::Seg;
using ItemEntry = std::pair<const std::string, DesignItem>;

// Asks for an item's map entry to be brought into the cache. On a large sheet the items are spread over far more
// memory than the cache holds, and a pass over them waits on memory more than it works; asking a few items ahead
// lets those waits overlap.
constexpr int kPrefetchDistance = 4; // items

void prefetchEntry(const ItemEntry& entry) {
    const char* first = reinterpret_cast<const char*>(&entry);
    for (std::size_t offset = 0; offset < sizeof(ItemEntry); offset += 64) {
        __builtin_prefetch(first + offset);
    }
}

// Adds the Wire item from `a` to `b` under `name` (null or empty for none), in `node` when it holds one. A name that
// is missing or taken gives way to the namer's next.
void addWireItem(Circuit& circuit, const Position<double>& a, const Position<double>& b, const std::string* name,
                 const DesignItemSpec& wireKind, const WireSpecUpdate& updateSpec, WireNamer& namer, ItemNode node) {
    std::string key = name == nullptr || name->empty() || circuit.items.count(*name) != 0 ? namer.next() : *name;
    if (node.empty()) {
        DesignItem item;
        fillWireItem(item, a, b, wireKind, key);
        updateSpec(item);
        circuit.items.insert_or_assign(std::move(key), std::move(item));
        return;
    }
    node.key() = key;
    fillWireItem(node.mapped(), a, b, wireKind, std::move(key));
    updateSpec(node.mapped());
    circuit.items.insert(std::move(node));
}

} // namespace

void ppos(const Position<double>& position) {
    ostrel::log << "{" << position.x << "," << position.y << "}";
}

std::vector<Wire> sliceWires(const std::vector<Wire>& wires, const std::vector<Pad>& pads, bool vertical) {
    // Cutting at each pad in turn leaves the pieces between consecutive cut points, and of several pads at one
    // coordinate only the first cuts (the others then lie on a piece's end). So sort the cut points once and take
    // each wire's run of them.
    std::vector<const Pad*> sorted;
    sorted.reserve(pads.size());
    for (const Pad& pad : pads) {
        if (!std::isnan(along(pad, vertical))) {
            sorted.push_back(&pad);
        }
    }
    std::stable_sort(sorted.begin(), sorted.end(),
                     [vertical](const Pad* a, const Pad* b) { return along(*a, vertical) < along(*b, vertical); });
    std::vector<Position<double>> cuts;
    for (const Pad* pad : sorted) {
        if (cuts.empty() || along(cuts.back(), vertical) != along(*pad, vertical)) {
            cuts.push_back(pad->pos);
        }
    }
    std::vector<Seg> segs;
    segs.reserve(wires.size());
    for (std::size_t i = 0; i < wires.size(); ++i) {
        const Wire& w = wires[i];
        segs.push_back(
            Seg{w.start.pos, w.end.pos, w.start.type, w.end.type, static_cast<std::uint32_t>(i), w.vertical});
    }
    std::vector<Seg> pieces;
    pieces.reserve(wires.size());
    cutSegs(segs.data(), segs.data() + segs.size(), cuts, vertical, pieces);
    std::vector<Wire> result;
    result.reserve(pieces.size());
    for (const Seg& piece : pieces) {
        result.push_back(Wire{piece.start(), piece.end(),
                              piece.name == kNameless ? std::string() : wires[piece.name].name, piece.vertical});
    }
    return result;
}

Wiring simplifyCircuit(Wiring wiring) {
    const ScratchLease lease;
    Scratch& s = *lease;
    s.collected.reserve(wiring.wires.size());
    s.names.reserve(wiring.wires.size());
    for (const Wire& wire : wiring.wires) {
        const auto index = static_cast<std::uint32_t>(s.collected.size());
        s.collected.push_back(Seg{wire.start.pos, wire.end.pos, wire.start.type, wire.end.type,
                                  wire.name.empty() ? kNameless : index, wire.vertical});
        s.names.push_back(&wire.name);
    }
    s.pins.assign(wiring.pads.begin(), wiring.pads.end());
    normalise(s);
    // Both are sorted, so the sets are built in linear time.
    std::set<Wire> resultWires;
    for (const Seg& wire : s.input) {
        resultWires.insert(resultWires.end(),
                           Wire{wire.start(), wire.end(), wire.name == kNameless ? std::string() : *s.names[wire.name],
                                wire.vertical});
    }
    wiring.pads = resultPads(s);
    wiring.wires = std::move(resultWires);
    return wiring;
}

namespace {

const ProjectSpec& emptyProject() {
    static const ProjectSpec empty;
    return empty;
}

// The Wire kind as the factory makes it, and its spec update against an empty project.
struct FactoryWire {
    explicit FactoryWire(CircuitItemFactory& factory)
        : prototype(factory.createItem(CircuitItemsSpec::Wire)),
          update([&factory](DesignItem& item) { factory.updateItemSpec(item, emptyProject()); }) {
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
    addWireItem(circuit, wire.start.pos, wire.end.pos, &wire.name, wireKind, updateSpec, namer, ItemNode());
}

void simplifyCircuit(Circuit& circuit, const DesignItemSpec& wireKind, const WireSpecUpdate& updateSpec) {
    const ScratchLease lease;
    Scratch& s = *lease;
    // Sized up front (most parts have two pins): these are large, and growing them by doubling touches twice the
    // memory.
    s.pins.reserve(circuit.items.size() * 2);
    s.collected.reserve(circuit.items.size());
    s.names.reserve(circuit.items.size());
    s.itemOf.reserve(circuit.items.size());
    s.wireItems.reserve(circuit.items.size());
    auto ahead = circuit.items.begin();
    for (int k = 0; k < kPrefetchDistance && ahead != circuit.items.end(); ++k, ++ahead) {
        prefetchEntry(*ahead);
    }
    for (auto entry = circuit.items.begin(); entry != circuit.items.end(); ++entry) {
        if (ahead != circuit.items.end()) {
            prefetchEntry(*ahead);
            ++ahead;
        }
        const DesignItem& item = entry->second;
        if (item.spec.typeName != wireKind.typeName) {
            for (const DesignItemPad& pad : item.spec.pads) {
                const Position<double> pos = boardPoint(item, pad);
                if (isNumber(pos)) {
                    s.pins.push_back(Pad{pos, Pad::NODE});
                }
            }
            continue;
        }
        const std::string& name = item.attributes.at("Name");
        if (item.spec.pads.size() < 2) {
            s.wireItems.push_back(entry); // a wire without two pins connects nothing
            continue;
        }
        Position<double> a = boardPoint(item, item.spec.pads[0]);
        Position<double> b = boardPoint(item, item.spec.pads[1]);
        if (!isNumber(a) || !isNumber(b)) {
            continue; // cannot be placed on the sheet; kept untouched
        }
        s.wireItems.push_back(entry);
        if (a == b) {
            continue;
        }
        // Wires read from a file may run backwards (turned by -1 or -i); the core expects start before end.
        if (b < a) {
            std::swap(a, b);
        }
        const bool vertical = a.x == b.x;
        const std::int32_t type = vertical ? Pad::VERTICAL_END : Pad::HORIZONTAL_END;
        const auto index = static_cast<std::uint32_t>(s.collected.size());
        s.collected.push_back(Seg{a, b, type, type, name.empty() ? kNameless : index, vertical});
        s.names.push_back(&name);
        s.itemOf.push_back(static_cast<std::uint32_t>(s.wireItems.size() - 1));
        s.namesAreKeys = s.namesAreKeys && (name.empty() || name == entry->first);
    }
    std::sort(s.pins.begin(), s.pins.end());
    s.pins.erase(std::unique(s.pins.begin(), s.pins.end()), s.pins.end());

    normalise(s);

    // Each name is carried by one result wire at most, which takes the item it came from: that item's name is read
    // before it is filled again. When every wire item is keyed by its name (as the editor keeps them), the names are
    // unique and none can be taken when its wire is added, so such an item is refilled where it stands; otherwise
    // every wire item is taken out first and added back under the name it may keep. The nameless wires take the
    // nodes of the items left over.
    s.nodeClaimed.assign(s.wireItems.size(), 0);
    for (const Seg& wire : s.input) {
        if (wire.name != kNameless) {
            s.nodeClaimed[s.itemOf[wire.name]] = 1;
        }
    }
    s.spare.resize(s.wireItems.size());
    for (std::size_t k = 0; k < s.wireItems.size(); ++k) {
        if (!s.namesAreKeys || s.nodeClaimed[k] == 0) {
            s.spare[k] = circuit.items.extract(s.wireItems[k]);
        }
    }
    if (s.namesAreKeys) {
        // The numbers of the wires kept under their names are known taken when the nameless ones are named.
        s.takenNumbers.clear();
        std::size_t ahead = 0;
        const auto prefetchNext = [&s, &ahead]() {
            while (ahead < s.input.size() && s.input[ahead].name == kNameless) {
                ++ahead;
            }
            if (ahead < s.input.size()) {
                prefetchEntry(*s.wireItems[s.itemOf[s.input[ahead++].name]]);
            }
        };
        for (int k = 0; k < kPrefetchDistance; ++k) {
            prefetchNext();
        }
        for (const Seg& wire : s.input) {
            if (wire.name == kNameless) {
                continue;
            }
            prefetchNext();
            const auto& entry = s.wireItems[s.itemOf[wire.name]];
            fillWireItem(entry->second, wire.a, wire.b, wireKind, entry->first);
            updateSpec(entry->second);
            if (const auto number = WireNamer::numberOf(entry->first, wireKind.shortName)) {
                s.takenNumbers.push_back(*number);
            }
        }
        std::sort(s.takenNumbers.begin(), s.takenNumbers.end());
    }
    WireNamer namer(circuit, wireKind.shortName, &s.takenNumbers);
    if (!s.namesAreKeys) {
        for (const Seg& wire : s.input) {
            if (wire.name != kNameless) {
                addWireItem(circuit, wire.a, wire.b, s.names[wire.name], wireKind, updateSpec, namer,
                            std::move(s.spare[s.itemOf[wire.name]]));
            }
        }
    }
    std::size_t free = s.spare.size();
    for (const Seg& wire : s.input) {
        if (wire.name != kNameless) {
            continue;
        }
        while (free > 0 && (s.nodeClaimed[free - 1] != 0 || s.spare[free - 1].empty())) {
            --free;
        }
        ItemNode node;
        if (free > 0) {
            node = std::move(s.spare[--free]);
        }
        addWireItem(circuit, wire.a, wire.b, nullptr, wireKind, updateSpec, namer, std::move(node));
    }
}

} // namespace ostrel_algo
