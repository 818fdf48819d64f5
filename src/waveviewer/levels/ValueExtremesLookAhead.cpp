#include "waveviewer/levels/ValueExtremes.h"

// The look-ahead: what a find of a run beginning or ending at an edge will read, asked for ahead of it.

namespace wave_viewer {

void ValueExtremes::askTables(std::size_t edge) const {
    const std::size_t block = edge / BLOCK;
    if (block < blocks_.size()) {
        __builtin_prefetch(&blocks_[block]);
        __builtin_prefetch(&offsets_[block]);
        if (const BlockRecords* records = this->records()) {
            __builtin_prefetch(&records[block]);
        }
    }
}

void ValueExtremes::askValues(const LogColumn& values, std::size_t edge) const {
    const std::size_t block = edge / BLOCK;
    const BlockRecords* table = records();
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

} // namespace wave_viewer
