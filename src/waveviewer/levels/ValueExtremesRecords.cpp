#include "waveviewer/levels/ValueExtremesRecords.h"

#include "waveviewer/levels/ExtremeOrder.h"
#include "waveviewer/levels/HugePages.h"
#include "waveviewer/levels/ValueExtremes.h"

#include <algorithm>
#include <cstring>

// The records: made for every block by a fill, on any thread, apart from the tables.

namespace wave_viewer {

using extreme_order::higherCountingInfinities;
using extreme_order::lowerCountingInfinities;

BlockRecords BlockRecords::of(const LogColumn& values, std::size_t first, std::size_t end, std::size_t lowest,
                              std::size_t highest) {
    // The block is copied first: read a record apart from a log in place, its values are each on a line of their own,
    // which the passes would otherwise walk.
    double copy[VALUES];
    const std::size_t count = std::min(end - first, VALUES);
    if (count == 0) {
        return BlockRecords{};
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
        return BlockRecords{lowFromStart | lowFromEnd, highFromStart | highFromEnd};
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
    return BlockRecords{lowFromStart | lowFromEnd, highFromStart | highFromEnd};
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
    std::vector<BlockRecords>& blocks = table_->blocks;
    blocks.reserve(offsets_.size());
    preferHugePages(blocks.data(), blocks.capacity() * sizeof(BlockRecords));
    for (std::size_t block = 0; block < offsets_.size(); ++block) {
        // A block of a log mapped from its file is a page or two of it, which may be read back from a slow disk:
        // the stop is looked at before each.
        if (control != nullptr && control->stopRequested()) {
            return;
        }
        const std::size_t first = block * BLOCK;
        blocks.push_back(BlockRecords::of(values_, first, std::min(first + BLOCK, size_),
                                          first + offsets_[block].lowest, first + offsets_[block].highest));
    }
    table_->complete.store(true, std::memory_order_release);
    table_.reset();
    values_ = LogColumn();
    offsets_ = {};
}

} // namespace wave_viewer
