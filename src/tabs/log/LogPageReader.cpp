/*
 * Tells whether a log's mapped pages are in memory and runs the work that reads them on a single
 * background thread. Callers can ask atHand first and hand the work to run when it says no.
 */
#include "tabs/log/LogPageReader.h"

#include <algorithm>
#include <system_error>
#include <utility>

LogPageReader::LogPageReader(std::shared_ptr<const LeasedMapping> mapping, Post post)
    : mapping_(std::move(mapping)), post_(std::move(post)) {}

LogPageReader::~LogPageReader() {
    // Set before the join, so that work which polls the flag can end early instead of being waited
    // out.
    stopping_ = true;
    if (reader_.joinable()) {
        reader_.join();
    }
}

std::pair<std::size_t, std::size_t> LogPageReader::inFile(std::uintptr_t from, std::uintptr_t end) const {
    const auto start = reinterpret_cast<std::uintptr_t>(mapping_->data());
    const std::uintptr_t stop = start + mapping_->size();
    // For a mapping at 1000 of 500 bytes, [900, 1200) becomes offset 0, length 200.
    from = std::max(from, start);
    end = std::min(end, stop);
    if (from >= end) {
        return {0, 0};
    }
    return {from - start, end - from};
}

bool LogPageReader::atHand(const wave_viewer::ColumnReads& reads) const {
    for (const wave_viewer::ColumnReads::Pages& run : reads.runs()) {
        const auto [offset, length] = inFile(run.first, run.end);
        if (length != 0 && !mapping_->inMemory(offset, length)) {
            return false;
        }
    }
    return true;
}

void LogPageReader::run(std::function<void(const std::atomic<bool>& stop)> work, std::function<void()> done) {
    // Assigning to a joinable std::thread would terminate the program; this blocks the caller
    // until the earlier work ends.
    if (reader_.joinable()) {
        reader_.join();
    }
    // Shared, so the catch block still has both functions when the thread cannot start.
    auto job = std::make_shared<std::function<void(const std::atomic<bool>&)>>(std::move(work));
    auto finish = std::make_shared<std::function<void()>>(std::move(done));
    try {
        reader_ = std::thread([this, job, finish] {
            (*job)(stopping_);
            post_(*finish);
        });
    } catch (const std::system_error&) {
        (*job)(stopping_);
        post_(*finish);
    }
}
