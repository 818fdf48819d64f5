#pragma once

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <memory>
#include <vector>

#include "model/resources/LogColumn.h"
#include "waveviewer/BuildControl.h"
#include "waveviewer/levels/ValueExtremesRecords.h"

namespace wave_viewer {

// Finds the lowest and the highest of any run of a wave's values in a few steps, however long the run: it keeps the
// lowest and highest value of every block of BLOCK values, and for every GROUP such blocks, GROUP of those, and so
// on up, their indices and values. A run is read as a few whole blocks of each size, in order in memory, and single
// values at its two ends. So a long run costs no read from all over the values.
//
// Each block may also keep which of its values are a new lowest or highest read from its start and read back from its
// end (BlockRecords): the extremes of a part of a block that begins or ends at the block's edge, as a run's ends are,
// then lie at a known place, one read each instead of a read of the part. They are made apart (RecordsFill), so that a
// log's waves can be shown before; until they are complete a find reads the parts.
//
// About 18 / BLOCK bytes per value, and 16 / BLOCK more with the records. Only a finite value counts as lowest or
// highest while the run holds one: infinities have no place on a scale, and a value that is not a number none at all.
// Whether a run holds plus or minus infinity is kept apart, so that it can be drawn leaving the scale.
class ValueExtremes {
public:
    static constexpr std::size_t BLOCK = 64;
    static constexpr std::size_t GROUP = 32;

    struct Found {
        std::size_t lowest = 0;
        std::size_t highest = 0;
        bool plusInfinity = false;  // the run holds +inf
        bool minusInfinity = false; // the run holds -inf
        // The values at lowest and highest, as the tables hold them: a caller need not read them again (NaN for an
        // empty run).
        double low = std::numeric_limits<double>::quiet_NaN();
        double high = std::numeric_limits<double>::quiet_NaN();
        bool operator==(const Found& other) const {
            const auto same = [](double a, double b) { return a == b || (std::isnan(a) && std::isnan(b)); };
            return lowest == other.lowest && highest == other.highest && plusInfinity == other.plusInfinity &&
                   minusInfinity == other.minusInfinity && same(low, other.low) && same(high, other.high);
        }
    };

    ValueExtremes() = default;
    // Builds the tables of `values`. When `control` is given, counts the values gone through there and throws
    // BuildControl::Stopped soon after a stop is asked for.
    explicit ValueExtremes(const LogColumn& values, BuildControl* control = nullptr);

    // The tables built a block at a time, for a caller that reads the values for other ends as well: made for
    // `size` values, then given every block of BLOCK values in order (`addBlock`, the last block cut at the end of
    // the values), then completed (`finish`). The same tables as the constructor above builds.
    static ValueExtremes forValues(std::size_t size);
    // The block of values from `first`, a multiple of BLOCK; the next block in order.
    void addBlock(const LogColumn& values, std::size_t first) {
        if (size_ > BLOCK) {
            addRange(values, first, std::min(first + BLOCK, size_));
        } else {
            for (std::size_t i = first; i < size_; ++i) {
                infinite_ = infinite_ || std::isinf(values[i]);
            }
        }
    }
    // The block from `first` as its caller found it, instead of `addBlock`: the first of its lowest and of its
    // highest values and where they lie. Only for a block that holds neither a value that is not a number nor an
    // infinity, of values more than BLOCK in all.
    void addFound(std::size_t first, std::size_t lowest, std::size_t highest, double low, double high) {
        blocks_.push_back(Range{low, high});
        offsets_.push_back(
            Offsets{static_cast<std::uint16_t>(lowest - first), static_cast<std::uint16_t>(highest - first), 0});
    }
    void finish();

    // Which of several equal lowest (highest) values a find gives: the first, or any of them, for a caller that needs
    // only the value and a place where it lies. Any spares the reads of a block's part at the run's ends that could
    // only hold an equal value, as a wave of few distinct values has in every block.
    enum class Ties { First, Any };

    // The indices of the first lowest and the first highest finite value of values[from .. to) (with Ties::Any, of a
    // lowest and a highest), which must be the values the tables were built from, their values, and whether the run
    // holds either infinity. `from` for an empty run or one without a finite value.
    Found find(const LogColumn& values, std::size_t from, std::size_t to, Ties ties = Ties::First) const {
        // Values without an infinity are read as before infinities were told apart: as quick as plain comparisons.
        const bool anyTie = ties == Ties::Any;
        return infinite_ ? findIn<true>(values, from, to, anyTie) : findIn<false>(values, from, to, anyTie);
    }

    // For a caller that walks runs one after another, each from where the last ended: asks for what a find of a run
    // that begins or ends at `edge` reads, ahead of it. The tables of the edge's block, then, a little later, once they
    // are at hand, the values they name there.
    void askTables(std::size_t edge) const;
    void askValues(const LogColumn& values, std::size_t edge) const;

    class RecordsFill;
    // What makes the records of these tables' blocks from `values`, which must be the values they were built from.
    // The constructor above runs it; a caller of forValues may run it when it likes, on any thread.
    RecordsFill recordsFill(const LogColumn& values) const;
    // Whether the records are complete: finds then read at most a value at each end of a run.
    bool hasRecords() const { return records_ && records_->complete.load(std::memory_order_acquire); }

    std::size_t valueCount() const { return size_; }
    // Whether any of the values is plus or minus infinity.
    bool holdsInfinity() const { return infinite_; }
    std::size_t bytes() const;

private:
    // The range of one block, values[first .. end).
    void addRange(const LogColumn& values, std::size_t first, std::size_t end);

    // find, told whether the values hold an infinity.
    template <bool INFINITE> Found findIn(const LogColumn& values, std::size_t from, std::size_t to, bool anyTie) const;

    struct Range {
        double low;
        double high;
    };
    // Where the first lowest (highest) of values[first .. end) lies, a part of one block that begins at the block's
    // start or, `before`, ends at its end (the block then whole).
    std::size_t partLowest(const BlockRecords* records, std::size_t first, std::size_t end, bool before) const {
        const std::size_t block = first / BLOCK;
        return records[block].partLowest(offsets_[block].lowest, first, end, before);
    }
    std::size_t partHighest(const BlockRecords* records, std::size_t first, std::size_t end, bool before) const {
        const std::size_t block = first / BLOCK;
        return records[block].partHighest(offsets_[block].highest, first, end, before);
    }
    struct Extremes {
        std::uint32_t lowest;
        std::uint32_t highest;
        double low;
        double high;
    };
    // Where in its block each range's first lowest and first highest value lie, and which infinities the block holds.
    struct Offsets {
        std::uint16_t lowest : 6;
        std::uint16_t highest : 6;
        std::uint16_t infinities : 2; // PLUS and MINUS
    };
    static_assert(BLOCK <= 64, "an offset within a block fits six bits");
    static_assert(BLOCK == BlockRecords::VALUES, "a block's records hold a bit for each of its values");
    static constexpr std::uint8_t PLUS = 1;
    static constexpr std::uint8_t MINUS = 2;
    // One range per block of BLOCK values, the last block cut at the end of the values.
    std::vector<Range> blocks_;
    std::vector<Offsets> offsets_;
    // The records of every block, written by one RecordsFill. Shared: the tables may be moved or copied while the
    // records are made.
    std::shared_ptr<BlockRecordsTable> records_;
    // The complete records, or null.
    const BlockRecords* records() const { return hasRecords() ? records_->blocks.data() : nullptr; }
    // Tier t: one entry per block of BLOCK x GROUP^(t + 1) values, cut likewise.
    std::vector<std::vector<Extremes>> tiers_;
    // The infinities (PLUS, MINUS) that each entry of tier t holds; only kept when the values hold one.
    std::vector<std::vector<std::uint8_t>> tierInfinities_;
    std::size_t size_ = 0;
    bool infinite_ = false; // whether any value is an infinity
};

// Makes the records of a ValueExtremes' blocks, and holds what it needs to: the tables may be moved, copied or gone
// meanwhile. Every copy of the tables finds with the records once they are complete.
class ValueExtremes::RecordsFill {
public:
    RecordsFill() = default;
    // Makes them, unless `control` asks to stop first (the records then stay unused). Runs once.
    void run(const BuildControl* control = nullptr);

private:
    friend class ValueExtremes;
    std::shared_ptr<BlockRecordsTable> table_;
    LogColumn values_;
    std::vector<Offsets> offsets_;
    std::size_t size_ = 0;
};

} // namespace wave_viewer
