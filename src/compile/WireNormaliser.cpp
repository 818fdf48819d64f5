#include "compile/WireNormaliser.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <iterator>
#include <limits>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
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

double along(const Position<double>& pos, bool vertical) {
    return vertical ? pos.y : pos.x;
}

double along(const Pad& pad, bool vertical) {
    return along(pad.pos, vertical);
}

// Hands out "Wire1", "Wire2", ... as the smallest number whose key the circuit lacks. While wires are only added,
// the smallest free number never goes down, so the search resumes where it stopped. Numbers the caller knows to be
// taken (sorted) are passed over without looking their keys up, which on a sheet of thousands of numbered wires is
// most of the search.
class WireNamer {
public:
    WireNamer(const Circuit& circuit, std::string prefix, std::vector<unsigned long long> taken = {})
        : circuit_(circuit), prefix_(std::move(prefix)), taken_(std::move(taken)) {}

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
    std::vector<unsigned long long> taken_;
    std::size_t known_ = 0;
    unsigned long long number_ = 1;
};

// "%f" of a length: six decimals. Wires drawn on the grid have whole lengths, written without the general
// conversion.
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
    if (std::isfinite(value)) {
        const auto written = std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, 6);
        return std::string(text, written.ptr);
    }
    std::snprintf(text, sizeof text, "%f", value);
    return text;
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

// The map nodes of the Wire items taken out of the circuit, reused for the new ones to spare allocations.
using ItemNode = std::unordered_map<std::string, DesignItem>::node_type;
using ItemEntry = std::pair<const std::string, DesignItem>;

// Asks for an item's entry, and the attribute list it starts with, to be brought into the cache. On a large sheet the
// items are spread over far more memory than the cache holds, and a pass over them waits on memory more than it
// works; asking a few items ahead lets those waits overlap.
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

// ---- The core ----
// It works on compact wires that leave their names where they are: a name is the position of the input wire that
// carries it. Every buffer lives in a Scratch that the passes reuse.

constexpr std::uint32_t kNameless = std::numeric_limits<std::uint32_t>::max();

// A wire: the ends and direction of a `Wire`, and the input wire whose name it carries (kNameless for a piece made by
// cutting, and for a wire whose name is empty, which counts as none).
struct Seg {
    Position<double> a; // start
    Position<double> b; // end
    std::int32_t ta = Pad::NODE;
    std::int32_t tb = Pad::NODE;
    std::uint32_t name = kNameless;
    bool vertical = false;

    Pad start() const { return Pad{a, ta}; }
    Pad end() const { return Pad{b, tb}; }
};

// The order and equality of `Wire`.
inline bool segLess(const Seg& s, const Seg& o) {
    if (s.a.x != o.a.x) {
        return s.a.x < o.a.x;
    }
    if (s.a.y != o.a.y) {
        return s.a.y < o.a.y;
    }
    if (s.ta != o.ta) {
        return s.ta < o.ta;
    }
    if (s.b.x != o.b.x) {
        return s.b.x < o.b.x;
    }
    if (s.b.y != o.b.y) {
        return s.b.y < o.b.y;
    }
    if (s.tb != o.tb) {
        return s.tb < o.tb;
    }
    return s.vertical < o.vertical;
}

bool segSame(const Seg& s, const Seg& o) {
    return s.start() == o.start() && s.end() == o.end() && s.vertical == o.vertical;
}

// A position in a list with the key it is sorted by.
struct KeyedIndex {
    double key;
    std::uint32_t index;
};

// Sorts `positions`, listed in increasing order, by `keyOf`, keeping the listed order among equal keys.
template <typename KeyOf>
void sortByKey(std::vector<std::uint32_t>& positions, std::vector<KeyedIndex>& keyed, KeyOf keyOf) {
    keyed.clear();
    for (std::uint32_t i : positions) {
        keyed.push_back(KeyedIndex{keyOf(i), i});
    }
    std::sort(keyed.begin(), keyed.end(), [](const KeyedIndex& a, const KeyedIndex& b) {
        return a.key < b.key || (!(b.key < a.key) && a.index < b.index);
    });
    for (std::size_t k = 0; k < keyed.size(); ++k) {
        positions[k] = keyed[k].index;
    }
}

// A wire's place in a sort.
struct SortKey {
    double x; // of its start
    double y;
    std::uint32_t index;
};

// One line's merged wires in `Scratch::merged`: vertical lines share x, horizontal ones y.
struct Line {
    double key;
    std::uint32_t begin;
    std::uint32_t end;
};

// The working memory of one normalisation.
struct Scratch {
    // The input: wires in the order met, the names they refer to (by position), and the pins, sorted, no repeats.
    std::vector<Seg> collected;
    std::vector<const std::string*> names;
    std::vector<Pad> pins;
    std::vector<std::uint32_t> inputOrder; // the collected wires in wire order, one of each set of equal ones
    std::vector<std::uint32_t> pinsByY;    // pins that cut horizontal wires, by y

    // One pass: `input` (sorted, no equal wires) in, `output` out (the same form).
    std::vector<Seg> input;
    std::vector<Seg> output;
    std::vector<Pad> ends;
    std::vector<Pad> found; // junctions and loose ends, sorted, one per position
    std::vector<std::uint32_t> foundByX;
    std::vector<std::uint32_t> foundByY;
    std::vector<std::uint32_t> vertical;
    std::vector<std::uint32_t> horizontal;
    std::vector<Seg> merged;
    std::vector<Line> verticalLines;
    std::vector<Line> horizontalLines;
    std::vector<Position<double>> cuts;
    std::vector<Seg> pieces;
    std::vector<std::uint32_t> pieceOrder;
    std::vector<SortKey> sortKeys;
    std::vector<KeyedIndex> keyed;

    // The circuit's side.
    using ItemIterator = std::unordered_map<std::string, DesignItem>::iterator;
    std::vector<ItemIterator> wireItems; // every Wire item to replace, in the order met
    std::vector<std::uint32_t> itemOf;   // the Wire item of each collected wire
    bool namesAreKeys = true;            // every collected wire's item is keyed by its name
    std::vector<ItemNode> spare;
    std::vector<char> nodeClaimed;
    std::vector<unsigned long long> takenNumbers;

    // Empties every buffer and keeps its capacity, unless the sheet was huge.
    void clear() {
        constexpr std::size_t kKeepAtMost = std::size_t{1} << 20; // wires
        if (collected.capacity() > kKeepAtMost || pins.capacity() > 4 * kKeepAtMost) {
            *this = Scratch();
            return;
        }
        for (auto* buffer : {&collected, &input, &output, &merged, &pieces}) {
            buffer->clear();
        }
        for (auto* buffer :
             {&inputOrder, &pinsByY, &foundByX, &foundByY, &vertical, &horizontal, &pieceOrder, &itemOf}) {
            buffer->clear();
        }
        for (auto* buffer : {&pins, &ends, &found}) {
            buffer->clear();
        }
        names.clear();
        verticalLines.clear();
        horizontalLines.clear();
        cuts.clear();
        sortKeys.clear();
        keyed.clear();
        wireItems.clear();
        spare.clear();
        nodeClaimed.clear();
        takenNumbers.clear();
        namesAreKeys = true;
    }
};

// The normaliser runs after every edit, and on a large sheet touching fresh pages for its buffers costs more than
// the work done in them: each thread keeps its scratch between runs. A run that starts inside another (a spec
// update that normalises) gets one of its own.
class ScratchLease {
public:
    ScratchLease() {
        Kept& kept = keptScratch();
        if (kept.inUse) {
            own_ = std::make_unique<Scratch>();
            scratch_ = own_.get();
        } else {
            kept.inUse = true;
            scratch_ = &kept.scratch;
        }
    }
    ~ScratchLease() {
        if (!own_) {
            scratch_->clear();
            keptScratch().inUse = false;
        }
    }
    ScratchLease(const ScratchLease&) = delete;
    ScratchLease& operator=(const ScratchLease&) = delete;

    Scratch& operator*() const { return *scratch_; }

private:
    struct Kept {
        Scratch scratch;
        bool inUse = false;
    };
    static Kept& keptScratch() {
        thread_local Kept kept;
        return kept;
    }

    std::unique_ptr<Scratch> own_;
    Scratch* scratch_ = nullptr;
};

// Fills `order` with the positions of `items` in sorted order without equal ones; of equal elements the first keeps
// its place, as inserting into a set would. The sort moves small keys holding the start, which decides almost every
// comparison, and falls back to the whole wire and then its position, which makes it stable.
void sortedUniqueOrder(const std::vector<Seg>& items, std::vector<SortKey>& keys, std::vector<std::uint32_t>& order) {
    order.clear();
    if (std::is_sorted(items.begin(), items.end(), segLess)) {
        for (std::size_t i = 0; i < items.size(); ++i) {
            order.push_back(static_cast<std::uint32_t>(i));
        }
    } else {
        keys.clear();
        for (std::size_t i = 0; i < items.size(); ++i) {
            keys.push_back(SortKey{items[i].a.x, items[i].a.y, static_cast<std::uint32_t>(i)});
        }
        std::sort(keys.begin(), keys.end(), [&items](const SortKey& p, const SortKey& q) {
            if (p.x != q.x) {
                return p.x < q.x;
            }
            if (p.y != q.y) {
                return p.y < q.y;
            }
            if (segLess(items[p.index], items[q.index])) {
                return true;
            }
            return !segLess(items[q.index], items[p.index]) && p.index < q.index;
        });
        for (const SortKey& key : keys) {
            order.push_back(key.index);
        }
    }
    order.erase(std::unique(order.begin(), order.end(),
                            [&items](std::uint32_t a, std::uint32_t b) { return segSame(items[a], items[b]); }),
                order.end());
}

bool cutsVertical(std::int32_t type) {
    return type == Pad::NODE || type == Pad::HORIZONTAL_END;
}

bool cutsHorizontal(std::int32_t type) {
    return type == Pad::NODE || type == Pad::VERTICAL_END;
}

// Cuts each wire at the cut points strictly inside it; `cuts` are sorted along the line, one per coordinate. Tells
// whether any wire was cut.
bool cutSegs(const Seg* first, const Seg* last, const std::vector<Position<double>>& cuts, bool vertical,
             std::vector<Seg>& out) {
    const bool debug = debugOn();
    bool cutAny = false;
    for (const Seg* wire = first; wire != last; ++wire) {
        const double from = along(wire->a, vertical);
        const double to = along(wire->b, vertical);
        auto cut = std::upper_bound(cuts.begin(), cuts.end(), from,
                                    [vertical](double v, const Position<double>& p) { return v < along(p, vertical); });
        const auto stop = std::lower_bound(
            cut, cuts.end(), to, [vertical](const Position<double>& p, double v) { return along(p, vertical) < v; });
        if (cut >= stop) {
            out.push_back(*wire);
            continue;
        }
        cutAny = true;
        Position<double> pieceStart = wire->a;
        for (; cut != stop; ++cut) {
            if (debug) {
                ostrel::log << ostrel::DEBUG << "cutting wire@" << pieceStart.x << "," << pieceStart.y << "  "
                            << wire->b.x << "," << wire->b.y << std::endl;
            }
            out.push_back(Seg{pieceStart, *cut, wire->ta, wire->tb, kNameless, wire->vertical});
            pieceStart = *cut;
        }
        out.push_back(Seg{pieceStart, wire->b, wire->ta, wire->tb, kNameless, wire->vertical});
    }
    return cutAny;
}

// Runs the passes over `Scratch::input` with the pins until one changes nothing. The phases of a pass are those of
// the wire-set form; hashed groupings are replaced by sorting, which gives the same groups in a fixed order. The pins
// stay apart from the junctions and loose ends each pass finds: a position is a node when either list holds it, and
// a line's cut points are the two lists' runs on it merged, a pin before a found pad of the same place and kind.
class Passes {
public:
    explicit Passes(Scratch& scratch) : s_(scratch) {
        s_.pinsByY.clear();
        for (std::size_t i = 0; i < s_.pins.size(); ++i) {
            if (cutsHorizontal(s_.pins[i].type)) {
                s_.pinsByY.push_back(static_cast<std::uint32_t>(i));
            }
        }
        sortByKey(s_.pinsByY, s_.keyed, [this](std::uint32_t i) { return s_.pins[i].pos.y; });
    }

    // A pass decides which wire ends are junctions and loose ends before it merges, so its result need not be final:
    // where two wires of one direction start together, no end counts, yet after they merge a single loose end is
    // left there that must cut the wire it stops on; and a wire swallowed by a longer one has already cut, with its
    // loose ends, wires that nothing ends on any more. Passes are repeated, over the same pins, until one changes
    // nothing, so that the result is a normal form and every point where wires visibly connect is a wire end. The
    // cap only guards against a sheet that never settles. The result is left in `input`, and the junctions and loose
    // ends of the last pass in `found`.
    void run() {
        for (int pass = 0; pass < kMaxPasses; ++pass) {
            runPass();
            if (!changed_) {
                return; // every wire came through as it went in
            }
            const bool settled = changedNothing();
            s_.input.swap(s_.output);
            if (settled) {
                return;
            }
        }
        ostrel::log << ostrel::WARNING << "Wire normalisation did not settle after " << kMaxPasses << " passes"
                    << std::endl;
    }

private:
    static constexpr int kMaxPasses = 8;

    bool sameName(std::uint32_t a, std::uint32_t b) const {
        return a == b || (a != kNameless && b != kNameless && *s_.names[a] == *s_.names[b]);
    }

    bool changedNothing() const {
        if (s_.input.size() != s_.output.size()) {
            return false;
        }
        for (std::size_t k = 0; k < s_.input.size(); ++k) {
            if (!segSame(s_.input[k], s_.output[k]) || !sameName(s_.input[k].name, s_.output[k].name)) {
                return false;
            }
        }
        return true;
    }

    static bool holds(const std::vector<Pad>& sorted, const Position<double>& position) {
        const auto found = std::lower_bound(sorted.begin(), sorted.end(), position,
                                            [](const Pad& pad, const Position<double>& p) { return pad.pos < p; });
        return found != sorted.end() && found->pos == position;
    }

    bool isNode(const Position<double>& position) const {
        return holds(s_.pins, position) || holds(s_.found, position);
    }

    // Fills `output` from `input`, unless no wire was merged or cut: then the output would be the input.
    void runPass() {
        const bool debug = debugOn();
        const std::vector<Seg>& in = s_.input;
        changed_ = false;

        ostrel::log << ostrel::DEBUG << "Adding nodes from wires" << std::endl;
        std::vector<Pad>& ends = s_.ends;
        ends.clear();
        for (const Seg& wire : in) {
            for (const Pad& end : {wire.start(), wire.end()}) {
                ends.push_back(end);
                if (debug) {
                    ostrel::log << ostrel::DEBUG << "Added node from wire: " << end.pos.x << ", " << end.pos.y
                                << std::endl;
                }
            }
        }
        std::sort(ends.begin(), ends.end());
        findNodes(debug);

        ostrel::log << ostrel::DEBUG << "Separating wires into h and v" << std::endl;
        // Vertical lines share start x, which leads the wire order, so they are runs of the sorted wires already;
        // horizontal lines share start y and need a stable sort to keep wire order inside each.
        s_.vertical.clear();
        s_.horizontal.clear();
        for (std::size_t i = 0; i < in.size(); ++i) {
            (in[i].vertical ? s_.vertical : s_.horizontal).push_back(static_cast<std::uint32_t>(i));
        }
        sortByKey(s_.horizontal, s_.keyed, [&in](std::uint32_t i) { return in[i].a.y; });

        ostrel::log << ostrel::DEBUG << "creating pad maps" << std::endl;
        if (debug) {
            logPads();
        }
        s_.foundByX.clear();
        s_.foundByY.clear();
        for (std::size_t i = 0; i < s_.found.size(); ++i) {
            if (cutsVertical(s_.found[i].type)) {
                s_.foundByX.push_back(static_cast<std::uint32_t>(i));
            }
            if (cutsHorizontal(s_.found[i].type)) {
                s_.foundByY.push_back(static_cast<std::uint32_t>(i));
            }
        }
        sortByKey(s_.foundByY, s_.keyed, [this](std::uint32_t i) { return s_.found[i].pos.y; });

        s_.merged.clear();
        ostrel::log << ostrel::DEBUG << "merging V overlapping wires" << std::endl;
        mergeLines(s_.vertical, true, s_.verticalLines);
        ostrel::log << ostrel::DEBUG << "merging H overlapping wires" << std::endl;
        mergeLines(s_.horizontal, false, s_.horizontalLines);

        s_.pieces.clear();
        ostrel::log << ostrel::DEBUG << "cutting wires v" << std::endl;
        for (const Line& line : s_.verticalLines) {
            verticalCuts(line.key);
            changed_ = cutSegs(s_.merged.data() + line.begin, s_.merged.data() + line.end, s_.cuts, true, s_.pieces) ||
                       changed_;
        }
        ostrel::log << ostrel::DEBUG << "cutting wires h" << std::endl;
        for (const Line& line : s_.horizontalLines) {
            horizontalCuts(line.key);
            changed_ = cutSegs(s_.merged.data() + line.begin, s_.merged.data() + line.end, s_.cuts, false, s_.pieces) ||
                       changed_;
        }

        if (!changed_) {
            return;
        }
        sortedUniqueOrder(s_.pieces, s_.sortKeys, s_.pieceOrder);
        s_.output.clear();
        for (std::uint32_t i : s_.pieceOrder) {
            s_.output.push_back(s_.pieces[i]);
        }
    }

    // Keeps the positions where a vertical and a horizontal wire end (as nodes) and the ends no other end shares.
    void findNodes(bool debug) {
        ostrel::log << ostrel::DEBUG << "Keeping true nodes" << std::endl;
        const std::vector<Pad>& ends = s_.ends;
        std::vector<Pad>& found = s_.found;
        found.clear();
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
                    ostrel::log << ostrel::DEBUG << "Added true node from wire: " << pos.x << ", " << pos.y
                                << std::endl;
                }
            } else if (j - i == 1 && (ends[i].type == Pad::VERTICAL_END || ends[i].type == Pad::HORIZONTAL_END)) {
                found.push_back(ends[i]);
                if (debug) {
                    ostrel::log << ostrel::DEBUG << "Added true node from single wire" << std::endl;
                }
            }
            i = j;
        }
    }

    // Every pad, pins and found ones together, in pad order.
    void logPads() const {
        std::vector<Pad> pads;
        std::merge(s_.pins.begin(), s_.pins.end(), s_.found.begin(), s_.found.end(), std::back_inserter(pads));
        pads.erase(std::unique(pads.begin(), pads.end()), pads.end());
        for (const Pad& pad : pads) {
            ostrel::log << ostrel::DEBUG << "pushing pad with type " << pad.type << std::endl;
            ostrel::log << ostrel::DEBUG;
            ppos(pad.pos);
            ostrel::log << std::endl;
        }
    }

    // Splits the wires (positions into `input`, in wire order within each line) into lines and merges each.
    void mergeLines(const std::vector<std::uint32_t>& wires, bool vertical, std::vector<Line>& lines) {
        lines.clear();
        const std::vector<Seg>& in = s_.input;
        const auto keyOf = [vertical](const Seg& wire) { return vertical ? wire.a.x : wire.a.y; };
        for (std::size_t first = 0; first < wires.size();) {
            std::size_t last = first + 1;
            while (last < wires.size() && keyOf(in[wires[last]]) == keyOf(in[wires[last - 1]])) {
                ++last;
            }
            const double key = keyOf(in[wires[first]]);
            const auto begin = static_cast<std::uint32_t>(s_.merged.size());
            mergeLine(wires.data() + first, wires.data() + last, vertical, key);
            lines.push_back(Line{key, begin, static_cast<std::uint32_t>(s_.merged.size())});
            first = last;
        }
    }

    // Merges the wires of one line that overlap, or continue each other where no node is, into `merged`.
    void mergeLine(const std::uint32_t* first, const std::uint32_t* last, bool vertical, double key) {
        const std::vector<Seg>& in = s_.input;
        const bool debug = debugOn();
        if (debug) {
            ostrel::log << ostrel::DEBUG << "merging group @" << key << std::endl;
            for (const std::uint32_t* i = first; i != last; ++i) {
                ostrel::log << ostrel::DEBUG << "    ";
                ppos(in[*i].a);
                ostrel::log << " to ";
                ppos(in[*i].b);
                ostrel::log << std::endl;
            }
        }
        Seg current = in[*first];
        for (const std::uint32_t* i = first + 1; i != last; ++i) {
            const Seg& next = in[*i];
            const double currentEnd = along(current.b, vertical);
            const double nextStart = along(next.a, vertical);
            if (debug) {
                ostrel::log << ostrel::DEBUG << "Current wire start: " << along(current.a, vertical) << std::endl;
                ostrel::log << ostrel::DEBUG << "Current wire end: " << currentEnd << std::endl;
                ostrel::log << ostrel::DEBUG << "Next wire start: " << nextStart << std::endl;
                ostrel::log << ostrel::DEBUG << "Next wire end: " << along(next.b, vertical) << std::endl;
                ostrel::log << ostrel::DEBUG << " -------------------" << std::endl;
            }
            if (nextStart > currentEnd) {
                s_.merged.push_back(current);
                current = next;
                continue;
            }
            if (nextStart == currentEnd) {
                const Position<double> touch =
                    vertical ? Position<double>{key, currentEnd} : Position<double>{currentEnd, next.a.y};
                if (isNode(touch)) {
                    s_.merged.push_back(current);
                    current = next;
                    continue;
                }
            }
            changed_ = true;
            if (along(next.b, vertical) > currentEnd) {
                if (debug) {
                    ostrel::log << ostrel::DEBUG << "merge @" << along(next.b, vertical) << std::endl;
                }
                current.b = next.b;
            }
        }
        s_.merged.push_back(current);
    }

    // Fills `cuts` from two runs of pads on one line, each in order along it: of pads at one coordinate the first in
    // pad order cuts (by kind, and a pin before a found pad of the same kind).
    template <typename PinAt, typename FoundAt>
    void mergeCuts(const std::uint32_t* pin, const std::uint32_t* pinEnd, const std::uint32_t* found,
                   const std::uint32_t* foundEnd, bool vertical, PinAt pinAt, FoundAt foundAt) {
        s_.cuts.clear();
        const auto before = [vertical](const Pad& a, const Pad& b) {
            const double u = along(a, vertical);
            const double v = along(b, vertical);
            return u < v || (u == v && a.type < b.type);
        };
        const auto push = [this, vertical](const Pad& pad) {
            if (s_.cuts.empty() || along(s_.cuts.back(), vertical) != along(pad, vertical)) {
                s_.cuts.push_back(pad.pos);
            }
        };
        while (pin != pinEnd || found != foundEnd) {
            if (found == foundEnd || (pin != pinEnd && !before(foundAt(*found), pinAt(*pin)))) {
                push(pinAt(*pin++));
            } else {
                push(foundAt(*found++));
            }
        }
    }

    // The cut points of the vertical line at x: pins, junctions and the loose ends of horizontal wires.
    void verticalCuts(double x) {
        // The pins on the line are a run of the pins, which are sorted by x first; those of the wrong kind are
        // skipped through a list of the rest.
        const auto byX = [](const Pad& pad, double v) { return pad.pos.x < v; };
        const auto pinFirst = std::lower_bound(s_.pins.begin(), s_.pins.end(), x, byX);
        runPins_.clear();
        for (auto it = pinFirst; it != s_.pins.end() && !(x < it->pos.x); ++it) {
            if (cutsVertical(it->type)) {
                runPins_.push_back(static_cast<std::uint32_t>(it - s_.pins.begin()));
            }
        }
        const auto [foundFirst, foundLast] = runOf(s_.foundByX, s_.found, x, [](const Pad& p) { return p.pos.x; });
        mergeCuts(
            runPins_.data(), runPins_.data() + runPins_.size(), foundFirst, foundLast, true,
            [this](std::uint32_t i) -> const Pad& { return s_.pins[i]; },
            [this](std::uint32_t i) -> const Pad& { return s_.found[i]; });
    }

    // The cut points of the horizontal line at y: pins, junctions and the loose ends of vertical wires.
    void horizontalCuts(double y) {
        const auto [pinFirst, pinLast] = runOf(s_.pinsByY, s_.pins, y, [](const Pad& p) { return p.pos.y; });
        const auto [foundFirst, foundLast] = runOf(s_.foundByY, s_.found, y, [](const Pad& p) { return p.pos.y; });
        mergeCuts(
            pinFirst, pinLast, foundFirst, foundLast, false,
            [this](std::uint32_t i) -> const Pad& { return s_.pins[i]; },
            [this](std::uint32_t i) -> const Pad& { return s_.found[i]; });
    }

    // The run of positions into `pads` whose key equals `key`, in a list sorted by that key.
    template <typename Key>
    static std::pair<const std::uint32_t*, const std::uint32_t*>
    runOf(const std::vector<std::uint32_t>& sorted, const std::vector<Pad>& pads, double key, Key keyOf) {
        const auto first = std::lower_bound(sorted.begin(), sorted.end(), key,
                                            [&](std::uint32_t i, double k) { return keyOf(pads[i]) < k; });
        const auto last =
            std::upper_bound(first, sorted.end(), key, [&](double k, std::uint32_t i) { return k < keyOf(pads[i]); });
        return {sorted.data() + (first - sorted.begin()), sorted.data() + (last - sorted.begin())};
    }

    Scratch& s_;
    std::vector<std::uint32_t> runPins_;
    bool changed_ = false; // by the pass under way
};

// A wire can be cut in one pass and its pieces merged back in a later one: it comes out where it went in, but the
// cut took its name. A nameless result wire equal to an input wire takes that wire's name, unless another result
// wire carries it already, so an unchanged wire (and every net named after its pins) keeps its name.
void restoreUnchangedNames(Scratch& s) {
    std::vector<std::pair<std::uint32_t, std::uint32_t>> wanted; // result wire, input name
    for (std::size_t k = 0; k < s.input.size(); ++k) {
        const Seg& wire = s.input[k];
        if (wire.name != kNameless) {
            continue;
        }
        const auto found = std::lower_bound(s.inputOrder.begin(), s.inputOrder.end(), wire,
                                            [&s](std::uint32_t i, const Seg& w) { return segLess(s.collected[i], w); });
        if (found != s.inputOrder.end() && segSame(s.collected[*found], wire) &&
            s.collected[*found].name != kNameless) {
            wanted.emplace_back(static_cast<std::uint32_t>(k), s.collected[*found].name);
        }
    }
    if (wanted.empty()) {
        return;
    }
    std::unordered_set<std::string_view> taken;
    for (const Seg& wire : s.input) {
        if (wire.name != kNameless) {
            taken.insert(*s.names[wire.name]);
        }
    }
    for (const auto& [k, name] : wanted) {
        if (taken.insert(*s.names[name]).second) {
            s.input[k].name = name;
        }
    }
}

// Sorts the collected wires and the pins, and brings the wires to their normal form in `Scratch::input`.
void normalise(Scratch& s) {
    // As in a set: of equal wires the first met keeps its name.
    sortedUniqueOrder(s.collected, s.sortKeys, s.inputOrder);
    s.input.clear();
    for (std::uint32_t i : s.inputOrder) {
        s.input.push_back(s.collected[i]);
    }
    Passes(s).run();
    restoreUnchangedNames(s);
}

// The junctions and loose ends of the last pass with the pins, in pad order.
std::set<Pad> resultPads(const Scratch& s) {
    std::vector<Pad> pads;
    pads.reserve(s.pins.size() + s.found.size());
    std::merge(s.pins.begin(), s.pins.end(), s.found.begin(), s.found.end(), std::back_inserter(pads));
    pads.erase(std::unique(pads.begin(), pads.end()), pads.end());
    return std::set<Pad>(pads.begin(), pads.end());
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
    WireNamer namer(circuit, wireKind.shortName, std::move(s.takenNumbers));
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
