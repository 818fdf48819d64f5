#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "model/resources/LogColumn.h"
#include "waveviewer/BuildControl.h"

namespace wave_viewer {

// Finds the lowest and the highest of any run of a wave's values in a few steps, however long the run: it keeps the
// lowest and highest value of every block of BLOCK values, and for every GROUP such blocks, GROUP of those, and so
// on up, their indices and values. A run is read as a few whole blocks of each size, in order in memory, and single
// values at its two ends. So a long run costs no read from all over the values.
//
// About 18 / BLOCK bytes per value. A value that is not a number counts as neither lowest nor highest while the run
// holds a number.
class ValueExtremes {
public:
    static constexpr std::size_t BLOCK = 64;
    static constexpr std::size_t GROUP = 32;

    struct Found {
        std::size_t lowest = 0;
        std::size_t highest = 0;
        bool operator==(const Found&) const = default;
    };

    ValueExtremes() = default;
    // Builds the tables of `values`. When `control` is given, counts the values gone through there and throws
    // BuildControl::Stopped soon after a stop is asked for.
    explicit ValueExtremes(const LogColumn& values, BuildControl* control = nullptr);

    // The indices of the first lowest and the first highest of values[from .. to), which must be the values the
    // tables were built from; `from` for an empty run.
    Found find(const LogColumn& values, std::size_t from, std::size_t to) const;

    std::size_t valueCount() const { return size_; }
    std::size_t bytes() const;

private:
    struct Range {
        double low;
        double high;
    };
    struct Extremes {
        std::uint32_t lowest;
        std::uint32_t highest;
        double low;
        double high;
    };
    // Where in its block each range's first lowest and first highest value lie.
    struct Offsets {
        std::uint8_t lowest;
        std::uint8_t highest;
    };
    static_assert(BLOCK <= 256, "an offset within a block fits a byte");
    // One range per block of BLOCK values, the last block cut at the end of the values.
    std::vector<Range> blocks_;
    std::vector<Offsets> offsets_;
    // Tier t: one entry per block of BLOCK x GROUP^(t + 1) values, cut likewise.
    std::vector<std::vector<Extremes>> tiers_;
    std::size_t size_ = 0;
};

} // namespace wave_viewer
