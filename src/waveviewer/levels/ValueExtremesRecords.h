#pragma once

#include <atomic>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "model/resources/LogColumn.h"

namespace wave_viewer {

// What a block of the tables of extremes (ValueExtremes) may keep besides its range: which of its values are a new
// lowest or highest read from its start and read back from its end. The extremes of a part of the block that begins
// or ends at the block's edge, as a run's ends are, then lie at a known place, one read each instead of a read of the
// part.
//
// Bit k stands for the block's value k: whether, reading from the block's start, it is lower (higher) than every value
// before it, or, reading back from the block's end, no value after it is lower (higher). From the start no value after
// the block's first lowest is a new lowest, and back from the end none before it: the bits up to the first lowest are
// those from the start, the bits from it on those from the end. So the first lowest of the part up to value k is the
// last value from the start at or before k, and the first lowest of the part from value k on the first value from the
// end at or after k. As the tables, they count infinities as numbers, and a value that is not a number as neither
// lowest nor highest while there is another. A block that holds an infinity keeps its finite extremes apart, so its
// records are not split there rightly: such a block is always read.
struct BlockRecords {
    // The values of a block, one bit each.
    static constexpr std::size_t VALUES = 64;

    std::uint64_t lows;
    std::uint64_t highs;

    // Those of values[first .. end), one block, whose first lowest and first highest, read as the records read them,
    // are known.
    static BlockRecords of(const LogColumn& values, std::size_t first, std::size_t end, std::size_t lowest,
                           std::size_t highest);

    // Where the first lowest (highest) of values[first .. end) lies, a part of this block that begins at the block's
    // start or, `before`, ends at its end (the block then whole); `at` is where in the block its first lowest
    // (highest) lies.
    std::size_t partLowest(unsigned at, std::size_t first, std::size_t end, bool before) const {
        return before ? firstFrom(lows, at, first) : lastBefore(lows, at, first, end);
    }
    std::size_t partHighest(unsigned at, std::size_t first, std::size_t end, bool before) const {
        return before ? firstFrom(highs, at, first) : lastBefore(highs, at, first, end);
    }

private:
    // Of the records `bits` of a block whose first extreme is its value `at`: the first value at or after `first` of
    // those from the end, and the last before `end` of those from the start, for a part from the block's start.
    static std::size_t firstFrom(std::uint64_t bits, unsigned at, std::size_t first) {
        // The block's last value is always one, so some bit at or after the offset is set.
        const auto offset = static_cast<unsigned>(first % VALUES);
        const std::uint64_t fromEnd = bits & ~((std::uint64_t{1} << at) - 1);
        return first + static_cast<std::size_t>(std::countr_zero(fromEnd >> offset));
    }
    static std::size_t lastBefore(std::uint64_t bits, unsigned at, std::size_t first, std::size_t end) {
        // The block's first value is always one, so some bit before the part's end is set.
        const std::size_t count = end - first;
        const std::uint64_t fromStart = at >= 63 ? bits : bits & ((std::uint64_t{2} << at) - 1);
        const std::uint64_t part = count >= 64 ? fromStart : fromStart & ((std::uint64_t{1} << count) - 1);
        return first + 63 - static_cast<std::size_t>(std::countl_zero(part));
    }
};

// The records of every block of one set of tables, written by one fill and read only once complete.
struct BlockRecordsTable {
    std::vector<BlockRecords> blocks;
    std::atomic<bool> complete{false};
};

} // namespace wave_viewer
