#include "waveviewer/levels/ValueExtremes.h"

#include "waveviewer/levels/HugePages.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <limits>

namespace wave_viewer {

namespace {

constexpr double INF = std::numeric_limits<double>::infinity();

// Whether a counts as lower than b: a finite number is lower than anything that is not one, and nothing else is.
bool lower(double a, double b) {
    return a < b ? a != -INF : std::isfinite(a) && !std::isfinite(b);
}

bool higher(double a, double b) {
    return a > b ? a != INF : std::isfinite(a) && !std::isfinite(b);
}

// The same with infinities counted as numbers: as quick as a plain comparison, and alike where neither is one.
bool lowerCountingInfinities(double a, double b) {
    return a < b || (std::isnan(b) && !std::isnan(a));
}

bool higherCountingInfinities(double a, double b) {
    return a > b || (std::isnan(b) && !std::isnan(a));
}

// lower or higher where the values may hold an infinity, the quick ones where they hold none.
template <bool INFINITE> bool lowerIn(double a, double b) {
    if constexpr (INFINITE) {
        return lower(a, b);
    } else {
        return lowerCountingInfinities(a, b);
    }
}

template <bool INFINITE> bool higherIn(double a, double b) {
    if constexpr (INFINITE) {
        return higher(a, b);
    } else {
        return higherCountingInfinities(a, b);
    }
}

} // namespace

ValueExtremes::ValueExtremes(const LogColumn& values, BuildControl* control) : ValueExtremes(forValues(values.size())) {
    constexpr std::size_t REPORT_EVERY = std::size_t{1} << 18;
    std::size_t reported = 0;
    for (std::size_t first = 0; first < size_; first += BLOCK) {
        addBlock(values, first);
        const std::size_t end = std::min(first + BLOCK, size_);
        if (control != nullptr && end >= reported + REPORT_EVERY) {
            control->advance(end - reported);
            reported = end;
            control->check();
        }
    }
    if (control != nullptr) {
        control->advance(size_ - reported);
        control->check();
    }
    finish();
    recordsFill(values).run(control);
    if (control != nullptr) {
        control->check();
    }
}

ValueExtremes ValueExtremes::forValues(std::size_t size) {
    ValueExtremes extremes;
    extremes.size_ = size;
    if (size > BLOCK) {
        extremes.blocks_.reserve((size + BLOCK - 1) / BLOCK);
        extremes.offsets_.reserve(extremes.blocks_.capacity());
        preferHugePages(extremes.blocks_.data(), extremes.blocks_.capacity() * sizeof(Range));
        extremes.records_ = std::make_shared<RecordsTable>();
    }
    return extremes;
}

void ValueExtremes::addRange(const LogColumn& values, std::size_t first, std::size_t end) {
    // In order: only a strictly lower or higher value is a later first extreme. Read as if infinities were numbers,
    // which then come out as an extreme where the block holds one; only such a block is read again. The extremes so
    // far are kept at hand, and taken without a branch: which value wins is as good as random.
    std::size_t lowest = first;
    std::size_t highest = first;
    double low = values[first];
    double high = low;
    for (std::size_t i = first + 1; i < end; ++i) {
        const double value = values[i];
        const bool lowers = lowerCountingInfinities(value, low);
        const bool highers = higherCountingInfinities(value, high);
        lowest = lowers ? i : lowest;
        low = lowers ? value : low;
        highest = highers ? i : highest;
        high = highers ? value : high;
    }
    std::uint8_t infinities = 0;
    if (low == -INF || high == INF) {
        lowest = first;
        highest = first;
        for (std::size_t i = first; i < end; ++i) {
            const double value = values[i];
            infinities |= value == INF ? PLUS : value == -INF ? MINUS : 0;
            if (lower(value, values[lowest])) {
                lowest = i;
            }
            if (higher(value, values[highest])) {
                highest = i;
            }
        }
        infinite_ = true;
        low = values[lowest];
        high = values[highest];
    }
    blocks_.push_back(Range{low, high});
    offsets_.push_back(
        Offsets{static_cast<std::uint16_t>(lowest - first), static_cast<std::uint16_t>(highest - first), infinities});
}

ValueExtremes::RecordsFill ValueExtremes::recordsFill(const LogColumn& values) const {
    RecordsFill fill;
    if (records_ && !records_->complete.load(std::memory_order_acquire)) {
        fill.table_ = records_;
        fill.values_ = values;
        fill.offsets_ = offsets_;
        fill.size_ = size_;
    }
    return fill;
}

void ValueExtremes::RecordsFill::run(const BuildControl* control) {
    if (!table_ || offsets_.size() * BLOCK < size_) {
        return;
    }
    constexpr std::size_t LOOK_EVERY = 4096; // blocks between two looks whether to stop
    std::vector<Records>& blocks = table_->blocks;
    blocks.reserve(offsets_.size());
    preferHugePages(blocks.data(), blocks.capacity() * sizeof(Records));
    for (std::size_t block = 0; block < offsets_.size(); ++block) {
        if (control != nullptr && block % LOOK_EVERY == 0 && control->stopRequested()) {
            return;
        }
        const std::size_t first = block * BLOCK;
        blocks.push_back(recordsOf(values_, first, std::min(first + BLOCK, size_), first + offsets_[block].lowest,
                                   first + offsets_[block].highest));
    }
    table_->complete.store(true, std::memory_order_release);
    table_.reset();
    values_ = LogColumn();
    offsets_ = {};
}

ValueExtremes::Records ValueExtremes::recordsOf(const LogColumn& values, std::size_t first, std::size_t end,
                                                std::size_t lowest, std::size_t highest) {
    // The block is copied first: read a record apart from a log in place, its values are each on a line of their own,
    // which the passes would otherwise walk.
    double copy[BLOCK];
    const std::size_t count = std::min(end - first, BLOCK);
    if (count == 0) {
        return Records{};
    }
    const auto* at = static_cast<const unsigned char*>(values.address(first));
    const std::size_t stride = values.stride();
    for (std::size_t k = 0; k < count; ++k, at += stride) {
        std::memcpy(&copy[k], at, sizeof(double));
    }
    const std::uint64_t last = std::uint64_t{1} << (count - 1);
    std::uint64_t lowFromStart = 1;
    std::uint64_t highFromStart = 1;
    std::uint64_t lowFromEnd = last;
    std::uint64_t highFromEnd = last;
    if (copy[0] == copy[0] && copy[count - 1] == copy[count - 1]) {
        // From a number at either end, the lowest and highest so far follow the values as plain minima and maxima,
        // which pass over a value that is not a number as the rule does; whether a value sets a new one is a
        // comparison apart from them. A new lowest from the start is never found after the block's first lowest, nor
        // one from the end before it: each pass reads only as far as the later of the two extremes, or back to the
        // earlier, the lowest and the highest side by side.
        const std::size_t lowAt = lowest - first;
        const std::size_t highAt = highest - first;
        double low = copy[0];
        double high = low;
        for (std::size_t k = 1; k <= std::max(lowAt, highAt); ++k) {
            lowFromStart |= std::uint64_t{copy[k] < low} << k;
            highFromStart |= std::uint64_t{copy[k] > high} << k;
            low = std::min(low, copy[k]);
            high = std::max(high, copy[k]);
        }
        // Read back, a value equal to the lowest after it counts: the first of equal values is the one a part finds.
        low = copy[count - 1];
        high = low;
        for (std::size_t k = count - 1; k-- > std::min(lowAt, highAt);) {
            lowFromEnd |= std::uint64_t{copy[k] <= low} << k;
            highFromEnd |= std::uint64_t{copy[k] >= high} << k;
            low = std::min(low, copy[k]);
            high = std::max(high, copy[k]);
        }
        return Records{lowFromStart | lowFromEnd, highFromStart | highFromEnd};
    }
    // The same, where a value that is not a number counts as neither lowest nor highest while there is another.
    double low = copy[0];
    double high = low;
    for (std::size_t k = 1; k < count; ++k) {
        const double value = copy[k];
        const bool lowers = lowerCountingInfinities(value, low);
        const bool highers = higherCountingInfinities(value, high);
        low = lowers ? value : low;
        high = highers ? value : high;
        lowFromStart |= std::uint64_t{lowers} << k;
        highFromStart |= std::uint64_t{highers} << k;
    }
    low = copy[count - 1];
    high = low;
    for (std::size_t k = count - 1; k-- > 0;) {
        const double value = copy[k];
        const bool lowers = !lowerCountingInfinities(low, value);
        const bool highers = !higherCountingInfinities(high, value);
        low = lowers ? value : low;
        high = highers ? value : high;
        lowFromEnd |= std::uint64_t{lowers} << k;
        highFromEnd |= std::uint64_t{highers} << k;
    }
    return Records{lowFromStart | lowFromEnd, highFromStart | highFromEnd};
}

void ValueExtremes::finish() {
    if (blocks_.size() <= GROUP) {
        return;
    }
    // Groups of blocks with the indices of their extremes, in order, as above, and the infinities they hold.
    const auto group = [this](std::size_t count, auto&& entryOf, auto&& infinitiesOf) {
        std::vector<Extremes> tier;
        std::vector<std::uint8_t> infinities;
        tier.reserve((count + GROUP - 1) / GROUP);
        for (std::size_t first = 0; first < count; first += GROUP) {
            const std::size_t end = std::min(first + GROUP, count);
            Extremes entry = entryOf(first);
            std::uint8_t held = 0;
            for (std::size_t k = first + 1; k < end; ++k) {
                const Extremes next = entryOf(k);
                if (lower(next.low, entry.low)) {
                    entry.lowest = next.lowest;
                    entry.low = next.low;
                }
                if (higher(next.high, entry.high)) {
                    entry.highest = next.highest;
                    entry.high = next.high;
                }
            }
            tier.push_back(entry);
            if (infinite_) {
                for (std::size_t k = first; k < end; ++k) {
                    held |= infinitiesOf(k);
                }
                infinities.push_back(held);
            }
        }
        tiers_.push_back(std::move(tier));
        if (infinite_) {
            tierInfinities_.push_back(std::move(infinities));
        }
    };
    group(
        blocks_.size(),
        [&](std::size_t k) {
            const auto first = static_cast<std::uint32_t>(k * BLOCK);
            return Extremes{first + offsets_[k].lowest, first + offsets_[k].highest, blocks_[k].low, blocks_[k].high};
        },
        [&](std::size_t k) { return static_cast<std::uint8_t>(offsets_[k].infinities); });
    while (tiers_.back().size() > GROUP) {
        const std::size_t below = tiers_.size() - 1;
        group(
            tiers_[below].size(), [&](std::size_t k) { return tiers_[below][k]; },
            [&](std::size_t k) { return tierInfinities_[below][k]; });
    }
}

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
    const Records* records = this->records();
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

void ValueExtremes::askTables(std::size_t edge) const {
    const std::size_t block = edge / BLOCK;
    if (block < blocks_.size()) {
        __builtin_prefetch(&blocks_[block]);
        __builtin_prefetch(&offsets_[block]);
        if (const Records* records = this->records()) {
            __builtin_prefetch(&records[block]);
        }
    }
}

void ValueExtremes::askValues(const LogColumn& values, std::size_t edge) const {
    const std::size_t block = edge / BLOCK;
    const Records* table = records();
    if (block >= blocks_.size() || table == nullptr) {
        if (edge < size_) {
            __builtin_prefetch(values.address(edge));
        }
        return;
    }
    // The part before the edge begins at the block's start, the part from it ends at the block's end.
    const std::size_t first = block * BLOCK;
    if (edge > first) {
        __builtin_prefetch(values.address(partLowest(table, first, edge, false)));
        __builtin_prefetch(values.address(partHighest(table, first, edge, false)));
        __builtin_prefetch(values.address(edge - 1));
    }
    if (first + BLOCK <= size_) {
        __builtin_prefetch(values.address(partLowest(table, edge, first + BLOCK, true)));
        __builtin_prefetch(values.address(partHighest(table, edge, first + BLOCK, true)));
    }
    __builtin_prefetch(values.address(edge));
}

std::size_t ValueExtremes::partLowest(const Records* records, std::size_t first, std::size_t end, bool before) const {
    const std::size_t block = first / BLOCK;
    const unsigned at = offsets_[block].lowest;
    return before ? firstRecordFrom(records[block].lows, at, first)
                  : lastRecordBefore(records[block].lows, at, first, end);
}

std::size_t ValueExtremes::partHighest(const Records* records, std::size_t first, std::size_t end, bool before) const {
    const std::size_t block = first / BLOCK;
    const unsigned at = offsets_[block].highest;
    return before ? firstRecordFrom(records[block].highs, at, first)
                  : lastRecordBefore(records[block].highs, at, first, end);
}

std::size_t ValueExtremes::firstRecordFrom(std::uint64_t bits, unsigned at, std::size_t first) {
    // The block's last value is always one, so some bit at or after the offset is set.
    const auto offset = static_cast<unsigned>(first % BLOCK);
    const std::uint64_t fromEnd = bits & ~((std::uint64_t{1} << at) - 1);
    return first + static_cast<std::size_t>(std::countr_zero(fromEnd >> offset));
}

std::size_t ValueExtremes::lastRecordBefore(std::uint64_t bits, unsigned at, std::size_t first, std::size_t end) {
    // The block's first value is always one, so some bit before the part's end is set.
    const std::size_t count = end - first;
    const std::uint64_t fromStart = at >= 63 ? bits : bits & ((std::uint64_t{2} << at) - 1);
    const std::uint64_t part = count >= 64 ? fromStart : fromStart & ((std::uint64_t{1} << count) - 1);
    return first + 63 - static_cast<std::size_t>(std::countl_zero(part));
}

template ValueExtremes::Found ValueExtremes::findIn<true>(const LogColumn&, std::size_t, std::size_t, bool) const;
template ValueExtremes::Found ValueExtremes::findIn<false>(const LogColumn&, std::size_t, std::size_t, bool) const;

std::size_t ValueExtremes::bytes() const {
    std::size_t total = blocks_.capacity() * sizeof(Range) + offsets_.capacity() * sizeof(Offsets) +
                        (records_ ? records_->blocks.capacity() * sizeof(Records) : 0) +
                        tiers_.capacity() * sizeof(std::vector<Extremes>);
    for (const std::vector<Extremes>& tier : tiers_) {
        total += tier.capacity() * sizeof(Extremes);
    }
    return total;
}

} // namespace wave_viewer
