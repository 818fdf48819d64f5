#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "model/resources/LogColumn.h"

namespace wave_viewer {

// The bytes of the waves' columns that a frame reads, as runs of whole pages: a viewer whose columns lie in a file
// mapped into memory asks whether they are all in memory before it makes the frame on the window's thread.
class ColumnReads {
public:
    // Pages [first, end), by address.
    struct Pages {
        std::uintptr_t first = 0;
        std::uintptr_t end = 0;
        bool operator==(const Pages&) const = default;
    };

    // The numbers first to last, inclusive, of the column (nothing for an empty run).
    void add(const LogColumn& column, std::size_t first, std::size_t last);
    // Another frame's reads as well.
    void add(const ColumnReads& other);

    bool empty() const { return runs_.empty(); }
    // The runs in order of address, those that overlap or meet made one.
    const std::vector<Pages>& runs() const;
    // Whether every page of these runs lies within one of `held`'s.
    bool within(const ColumnReads& held) const;
    // The bytes the runs span.
    std::size_t bytes() const;

private:
    mutable std::vector<Pages> runs_;
    mutable bool merged_ = true;
};

} // namespace wave_viewer
