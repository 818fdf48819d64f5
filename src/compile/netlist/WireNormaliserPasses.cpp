#include "compile/netlist/WireNormaliserPasses.h"

#include <algorithm>
#include <iterator>
#include <string_view>
#include <unordered_set>
#include <utility>

#include "core/Logger.h"

namespace ostrel_algo::normaliser {

namespace {

bool debugOn() {
    return ostrel::log.threshold() <= ostrel::DEBUG;
}

using normaliser::along;

double along(const Pad& pad, bool vertical) {
    return along(pad.pos, vertical);
}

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

} // namespace

namespace {

struct KeptScratch {
    Scratch scratch;
    bool inUse = false;
};

KeptScratch& keptScratch() {
    thread_local KeptScratch kept;
    return kept;
}

} // namespace

ScratchLease::ScratchLease() {
    KeptScratch& kept = keptScratch();
    if (kept.inUse) {
        own_ = std::make_unique<Scratch>();
        scratch_ = own_.get();
    } else {
        kept.inUse = true;
        scratch_ = &kept.scratch;
    }
}

ScratchLease::~ScratchLease() {
    if (!own_) {
        scratch_->clear();
        keptScratch().inUse = false;
    }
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

namespace {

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

} // namespace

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

} // namespace ostrel_algo::normaliser
