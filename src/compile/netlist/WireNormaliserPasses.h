#pragma once

#include <cstdint>
#include <limits>
#include <memory>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "compile/netlist/WireNormaliser.h"
#include "model/items/DesignItem.h"
#include "model/items/Position.h"

// The passes of wire normalisation. They work on compact wires that leave their names where they are: a name is the
// position of the input wire that carries it. Every buffer lives in a Scratch, shared by the passes and the
// circuit's side of the normaliser.
namespace ostrel_algo::normaliser {

// The map nodes of Wire items taken out of a circuit.
using ItemNode = std::unordered_map<std::string, DesignItem>::node_type;

inline double along(const Position<double>& pos, bool vertical) {
    return vertical ? pos.y : pos.x;
}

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

inline bool segSame(const Seg& s, const Seg& o) {
    return s.start() == o.start() && s.end() == o.end() && s.vertical == o.vertical;
}

// A position in a list with the key it is sorted by.
struct KeyedIndex {
    double key;
    std::uint32_t index;
};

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
    ScratchLease();
    ~ScratchLease();
    ScratchLease(const ScratchLease&) = delete;
    ScratchLease& operator=(const ScratchLease&) = delete;

    Scratch& operator*() const { return *scratch_; }

private:
    std::unique_ptr<Scratch> own_;
    Scratch* scratch_ = nullptr;
};

// Cuts each wire at the cut points strictly inside it; `cuts` are sorted along the line, one per coordinate. Tells
// whether any wire was cut.
bool cutSegs(const Seg* first, const Seg* last, const std::vector<Position<double>>& cuts, bool vertical,
             std::vector<Seg>& out);

// Sorts the collected wires (`collected`, `names`) and takes the pins (`pins`, sorted, no repeats), and brings the
// wires to their normal form in `input`, the junctions and loose ends of the last pass in `found`.
void normalise(Scratch& s);

// The junctions and loose ends of the last pass with the pins, in pad order.
std::set<Pad> resultPads(const Scratch& s);

} // namespace ostrel_algo::normaliser
