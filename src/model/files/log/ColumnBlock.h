#pragma once

#include <cstddef>

namespace ostrel::oslog {

// Memory for the columns of one log, reserved once from the file's size: `columns` columns of `capacity` numbers
// each, in one block, each column on a cache line of its own. Filled once, then only read through views that share
// it.
class ColumnBlock {
public:
    ColumnBlock(std::size_t columns, std::size_t capacity);
    ~ColumnBlock();
    ColumnBlock(const ColumnBlock&) = delete;
    ColumnBlock& operator=(const ColumnBlock&) = delete;

    double* column(std::size_t index) { return base_ + index * stride_; }

private:
    double* base_ = nullptr;
    std::size_t bytes_ = 0;
    std::size_t stride_ = 0;
};

} // namespace ostrel::oslog
