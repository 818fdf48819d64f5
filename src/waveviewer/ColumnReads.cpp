/*
 * Collects the memory that column reads touch, as page-aligned address ranges. Adding only
 * appends; runs() sorts and joins the ranges when first asked and keeps the result, and both
 * within() and bytes() go through it. As that const call rewrites the members, threads sharing an
 * object must not make it at the same time without a lock.
 */
#include "waveviewer/ColumnReads.h"

#include <unistd.h>

#include <algorithm>

namespace wave_viewer {

namespace {

std::uintptr_t pageSize() {
    static const auto size = static_cast<std::uintptr_t>(::sysconf(_SC_PAGESIZE));
    return size;
}

} // namespace

void ColumnReads::add(const LogColumn& column, std::size_t first, std::size_t last) {
    if (column.empty() || first > last || first >= column.size()) {
        return;
    }
    last = std::min(last, column.size() - 1);
    const auto from = reinterpret_cast<std::uintptr_t>(column.address(first));
    const auto to = reinterpret_cast<std::uintptr_t>(column.address(last)) + sizeof(double);
    const std::uintptr_t page = pageSize();
    // Start rounds down and end rounds up: with 4096-byte pages, bytes 5000 to 9000 become 4096 to
    // 12288.
    runs_.push_back({from / page * page, (to + page - 1) / page * page});
    merged_ = false;
}

void ColumnReads::add(const ColumnReads& other) {
    runs_.insert(runs_.end(), other.runs_.begin(), other.runs_.end());
    merged_ = runs_.size() <= 1;
}

const std::vector<ColumnReads::Pages>& ColumnReads::runs() const {
    if (merged_) {
        return runs_;
    }
    std::sort(runs_.begin(), runs_.end(), [](const Pages& a, const Pages& b) { return a.first < b.first; });
    std::vector<Pages> joined;
    for (const Pages& run : runs_) {
        // Runs that only touch are joined too, which within() relies on: a run spanning two
        // adjacent held runs must find a single one that covers it.
        if (!joined.empty() && run.first <= joined.back().end) {
            joined.back().end = std::max(joined.back().end, run.end);
        } else {
            joined.push_back(run);
        }
    }
    runs_ = std::move(joined);
    merged_ = true;
    return runs_;
}

bool ColumnReads::within(const ColumnReads& held) const {
    const std::vector<Pages>& outer = held.runs();
    return std::all_of(runs().begin(), runs().end(), [&outer](const Pages& run) {
        // The last of the held runs that starts at or before this one.
        auto after = std::upper_bound(outer.begin(), outer.end(), run.first,
                                      [](std::uintptr_t at, const Pages& candidate) { return at < candidate.first; });
        return after != outer.begin() && std::prev(after)->end >= run.end;
    });
}

std::size_t ColumnReads::bytes() const {
    std::size_t total = 0;
    for (const Pages& run : runs()) {
        total += run.end - run.first;
    }
    // Pages shared by several reads count once, since the runs are already joined.
    return total;
}

} // namespace wave_viewer
