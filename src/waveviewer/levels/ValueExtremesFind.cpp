#include "waveviewer/levels/ExtremeOrder.h"
#include "waveviewer/levels/ValueExtremes.h"

#include <algorithm>

// The find: a run's extremes from the tables, read through the middle in whole units and at its ends in parts.

namespace wave_viewer {

using extreme_order::higherIn;
using extreme_order::INF;
using extreme_order::lowerIn;

template <bool INFINITE>
ValueExtremes::Found ValueExtremes::findIn(const LogColumn& values, std::size_t from, std::size_t to,
                                           bool anyTie) const {
    to = std::min(to, size_);
    if (from >= to) {
        return {from, from};
    }
    // An extreme so far: its value and where it lies, its index or, for a block of values, the block's first index
    // (its offset in the block is read once, for the extreme that remains).
    struct Best {
        double value = 0.0;
        std::size_t at = 0;
        bool inBlock = false;
        bool found = false;
    };
    Best lowest;
    Best highest;
    [[maybe_unused]] std::uint8_t held = 0; // the infinities met
    // The run is read through the middle and then at its ends: an equal value counts when it comes first. Blocks never
    // overlap, so a block's first index orders it among the others.
    const auto takeLow = [&](double low, std::size_t at, bool inBlock) {
        if (!lowest.found || lowerIn<INFINITE>(low, lowest.value) ||
            (!lowerIn<INFINITE>(lowest.value, low) && at < lowest.at)) {
            lowest = {low, at, inBlock, true};
        }
    };
    const auto takeHigh = [&](double high, std::size_t at, bool inBlock) {
        if (!highest.found || higherIn<INFINITE>(high, highest.value) ||
            (!higherIn<INFINITE>(highest.value, high) && at < highest.at)) {
            highest = {high, at, inBlock, true};
        }
    };
    const auto take = [&](double low, std::size_t lowAt, double high, std::size_t highAt, bool inBlock) {
        takeLow(low, lowAt, inBlock);
        takeHigh(high, highAt, inBlock);
    };
    // A part of the values read in one pass, its first lowest and highest kept at hand, then taken as one: a plain
    // comparison a value instead of the rule for the run's extremes so far. The same as taking each value in turn:
    // the first of equal values stays.
    const auto scan = [&](std::size_t first, std::size_t end) {
        if (first >= end) {
            return;
        }
        std::size_t lowAt = first;
        std::size_t highAt = first;
        double low = values[first];
        double high = low;
        [[maybe_unused]] std::uint8_t partHeld = 0;
        for (std::size_t i = first; i < end; ++i) {
            const double value = values[i];
            const bool lowers = lowerIn<INFINITE>(value, low);
            const bool highers = higherIn<INFINITE>(value, high);
            lowAt = lowers ? i : lowAt;
            low = lowers ? value : low;
            highAt = highers ? i : highAt;
            high = highers ? value : high;
            if constexpr (INFINITE) {
                partHeld |= static_cast<std::uint8_t>((value == INF ? PLUS : 0) | (value == -INF ? MINUS : 0));
            }
        }
        if constexpr (INFINITE) {
            held |= partHeld;
        }
        takeLow(low, lowAt, false);
        takeHigh(high, highAt, false);
    };
    const auto found = [&](std::size_t lowestAt, std::size_t highestAt) {
        if constexpr (INFINITE) {
            return Found{lowestAt, highestAt, (held & PLUS) != 0, (held & MINUS) != 0, lowest.value, highest.value};
        } else {
            return Found{lowestAt, highestAt, false, false, lowest.value, highest.value};
        }
    };
    // The whole blocks of the run: its middle, from the first block edge to the last (or the end of the values).
    const std::size_t middleFrom = (from + BLOCK - 1) / BLOCK * BLOCK;
    const std::size_t middleTo = to == size_ ? to : to / BLOCK * BLOCK;
    // A run within one block that touches neither of its edges is read whole; with the records, one that crosses a
    // single block edge is read as its two parts.
    const BlockRecords* records = this->records();
    if (blocks_.empty() || middleFrom > middleTo || (middleFrom == middleTo && records == nullptr)) {
        scan(from, to);
        return found(lowest.at, highest.at);
    }
    // The parts at the run's ends are asked for before the middle is read: a record apart, as in a log read in place,
    // each value lies on a line of its own; what a part may need costs about one wait for memory asked for together,
    // against one a value read in turn. With the records that is its lowest and highest, without them all its values.
    if (values.stride() > sizeof(double)) {
        const auto ask = [&](std::size_t first, std::size_t end, bool before) {
            if (records != nullptr) {
                __builtin_prefetch(values.address(partLowest(records, first, end, before)));
                __builtin_prefetch(values.address(partHighest(records, first, end, before)));
                return;
            }
            for (std::size_t i = first; i < end; ++i) {
                __builtin_prefetch(values.address(i));
            }
        };
        if (from < middleFrom) {
            ask(from, middleFrom, true);
        }
        if (middleTo < to) {
            ask(middleTo, to, false);
        }
    }
    std::size_t lo = middleFrom;
    std::size_t hi = middleTo;
    std::size_t unitSize = BLOCK; // values per unit read at this step: blocks of values, then of each tier
    const std::size_t steps = 1 + tiers_.size();
    for (std::size_t step = 0; lo < hi; ++step) {
        // Every unit of this step starts at lo or hi, both unit edges here (or the end of the values).
        const auto read = [&](std::size_t start) {
            if (step == 0) {
                const Range& range = blocks_[start / BLOCK];
                take(range.low, start, range.high, start, true);
                if constexpr (INFINITE) {
                    held |= offsets_[start / BLOCK].infinities;
                }
            } else {
                const Extremes& entry = tiers_[step - 1][start / unitSize];
                take(entry.low, entry.lowest, entry.high, entry.highest, false);
                if constexpr (INFINITE) {
                    held |= tierInfinities_[step - 1][start / unitSize];
                }
            }
        };
        if (step + 1 == steps) {
            for (; lo < hi; lo = std::min(lo + unitSize, size_)) {
                read(lo);
            }
            break;
        }
        const std::size_t nextSize = unitSize * GROUP;
        while (lo < hi && lo % nextSize != 0) {
            read(lo);
            lo = std::min(lo + unitSize, size_);
        }
        while (lo < hi && hi % nextSize != 0 && hi != size_) {
            hi -= unitSize;
            read(hi);
        }
        unitSize = nextSize;
    }
    // The values before and after the middle, in part of a block each. Where the block's own extreme lies in that part,
    // it is the part's; otherwise the part's own is read, where the records put it or, without them, by reading the
    // part, only where the block's range could hold a new extreme, which is seldom where a run spans many blocks. Those
    // before the middle come first (an equal value counts), those after it last (only a lower or higher one counts). A
    // part of a block that holds an infinity is read whole, to tell whether the part holds it.
    const auto readPart = [&](std::size_t first, std::size_t end, bool before) {
        const std::size_t block = first / BLOCK;
        if constexpr (INFINITE) {
            if (offsets_[block].infinities != 0) {
                scan(first, end);
                return;
            }
        }
        const Range& range = blocks_[block];
        const std::size_t lowAt = block * BLOCK + offsets_[block].lowest;
        const std::size_t highAt = block * BLOCK + offsets_[block].highest;
        // Before the middle an equal value counts too, unless any of equal values will do.
        const bool equalCounts = before && !anyTie;
        const bool mayBeLowest = !lowest.found || (equalCounts ? !lowerIn<INFINITE>(lowest.value, range.low)
                                                               : lowerIn<INFINITE>(range.low, lowest.value));
        const bool mayBeHighest = !highest.found || (equalCounts ? !higherIn<INFINITE>(highest.value, range.high)
                                                                 : higherIn<INFINITE>(range.high, highest.value));
        const bool lowInside = lowAt >= first && lowAt < end;
        const bool highInside = highAt >= first && highAt < end;
        if ((!lowInside && mayBeLowest) || (!highInside && mayBeHighest)) {
            // The part's first lowest and highest, both, as reading it gives them: the records find what the reading
            // would, so the same run finds the same values whether they are made yet or not.
            if (records == nullptr) {
                scan(first, end);
                return;
            }
            const std::size_t partLow = lowInside ? lowAt : partLowest(records, first, end, before);
            const std::size_t partHigh = highInside ? highAt : partHighest(records, first, end, before);
            takeLow(lowInside ? range.low : values[partLow], partLow, false);
            takeHigh(highInside ? range.high : values[partHigh], partHigh, false);
            return;
        }
        if (lowInside) {
            takeLow(range.low, lowAt, false);
        }
        if (highInside) {
            takeHigh(range.high, highAt, false);
        }
    };
    if (from < middleFrom) {
        readPart(from, middleFrom, true);
    }
    if (middleTo < to) {
        readPart(middleTo, to, false);
    }
    const std::size_t lowestAt = lowest.inBlock ? lowest.at + offsets_[lowest.at / BLOCK].lowest : lowest.at;
    const std::size_t highestAt = highest.inBlock ? highest.at + offsets_[highest.at / BLOCK].highest : highest.at;
    return found(lowestAt, highestAt);
}

template ValueExtremes::Found ValueExtremes::findIn<true>(const LogColumn&, std::size_t, std::size_t, bool) const;
template ValueExtremes::Found ValueExtremes::findIn<false>(const LogColumn&, std::size_t, std::size_t, bool) const;

} // namespace wave_viewer
