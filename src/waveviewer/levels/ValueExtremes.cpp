/*
 * Condenses a wave's values into tables of extremes, from blocks of values up to ever coarser
 * groups. The block pass appends one range and one pair of offsets per block, so an entry's
 * position alone tells which values it covers: entry k starts at value k * BLOCK. Blocks must
 * therefore come in order, without gaps, and all before the grouping. The block pass also raises a
 * flag when it meets an infinity, and the grouping reads that flag to decide whether to record
 * infinities per group.
 */
#include "waveviewer/levels/ValueExtremes.h"

#include "waveviewer/levels/ExtremeOrder.h"
#include "waveviewer/levels/HugePages.h"

#include <algorithm>

// The tables: built from the values, a block at a time, then grouped tier by tier.

namespace wave_viewer {

using extreme_order::higher;
using extreme_order::higherCountingInfinities;
using extreme_order::INF;
using extreme_order::lower;
using extreme_order::lowerCountingInfinities;

// Progress goes out in steps of whole blocks, and a stop is looked for only then. For 600,000
// values, 262,144 are reported twice and the remaining 75,712 after the loop.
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
    // The remainder, possibly zero, brings the reported total to exactly the number of values.
    if (control != nullptr) {
        control->advance(size_ - reported);
        control->check();
    }
    finish();
    recordsFill(values).run(control);
    // A stop during the fill leaves the records unused without an exception; this check turns it
    // into one.
    if (control != nullptr) {
        control->check();
    }
}

// Up to BLOCK values get no tables at all. Above that the block count is rounded up, so 65 values
// reserve two entries. The reservation comes before the huge page request because that request
// needs the final address of the storage.
ValueExtremes ValueExtremes::forValues(std::size_t size) {
    ValueExtremes extremes;
    extremes.size_ = size;
    if (size > BLOCK) {
        extremes.blocks_.reserve((size + BLOCK - 1) / BLOCK);
        extremes.offsets_.reserve(extremes.blocks_.capacity());
        preferHugePages(extremes.blocks_.data(), extremes.blocks_.capacity() * sizeof(Range));
        extremes.records_ = std::make_shared<BlockRecordsTable>();
    }
    return extremes;
}

// Needs at least one value, since the first one seeds both extremes.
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
            // A block that holds both infinities ends with both bits set, 3.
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
    // Both lists grow together, so one block number serves for either. The offsets fit their six
    // bits because a block has at most 64 values.
    blocks_.push_back(Range{low, high});
    offsets_.push_back(
        Offsets{static_cast<std::uint16_t>(lowest - first), static_cast<std::uint16_t>(highest - first), infinities});
}

// Up to 32 blocks, or 2,048 values, no tier is made. For 100,000 values there are 1,563 blocks, a
// first tier of 49 entries and a second of 2, where the grouping ends.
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
                // Strict comparisons leave an equal extreme with the earlier entry, so each group
                // names the first.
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
        // Appended only once the group loop is done: entries may be read from the tier below, and
        // growing the outer list can move it.
        tiers_.push_back(std::move(tier));
        if (infinite_) {
            tierInfinities_.push_back(std::move(infinities));
        }
    };
    group(
        blocks_.size(),
        [&](std::size_t k) {
            // Offsets within a block become indices into the whole wave here, so higher tiers can
            // copy them unchanged.
            const auto first = static_cast<std::uint32_t>(k * BLOCK);
            return Extremes{first + offsets_[k].lowest, first + offsets_[k].highest, blocks_[k].low, blocks_[k].high};
        },
        [&](std::size_t k) { return static_cast<std::uint8_t>(offsets_[k].infinities); });
    while (tiers_.back().size() > GROUP) {
        // Fixed before the call, which appends a tier and so changes the last position.
        const std::size_t below = tiers_.size() - 1;
        group(
            tiers_[below].size(), [&](std::size_t k) { return tiers_[below][k]; },
            [&](std::size_t k) { return tierInfinities_[below][k]; });
    }
}

// Counts reserved room, not just entries in use. Copies of the tables share one set of records,
// and each copy counts it in full.
std::size_t ValueExtremes::bytes() const {
    std::size_t total = blocks_.capacity() * sizeof(Range) + offsets_.capacity() * sizeof(Offsets) +
                        (records_ ? records_->blocks.capacity() * sizeof(BlockRecords) : 0) +
                        tiers_.capacity() * sizeof(std::vector<Extremes>);
    for (const std::vector<Extremes>& tier : tiers_) {
        total += tier.capacity() * sizeof(Extremes);
    }
    return total;
}

} // namespace wave_viewer
