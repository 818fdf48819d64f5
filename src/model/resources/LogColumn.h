#pragma once

#include <cassert>
#include <cstddef>
#include <initializer_list>
#include <memory>
#include <span>
#include <vector>

// A read-only view onto one column of recorded numbers (a log's sample times or one signal's values).
//
// The view shares ownership of the storage it looks at, so it stays valid when the log it came from is gone; copying
// a view copies no number. Many views may look at one column: every signal of a log read from a file views the same
// time column.
class LogColumn {
public:
    using value_type = double;
    using size_type = std::size_t;
    using const_iterator = const double*;
    using iterator = const_iterator;

    LogColumn() = default;
    // A column of its own holding these numbers.
    LogColumn(std::initializer_list<double> numbers);
    explicit LogColumn(std::vector<double> numbers);
    // The first `size` numbers at `data`, kept alive by `data`'s owner.
    LogColumn(std::shared_ptr<const double> data, std::size_t size) : data_(std::move(data)), size_(size) {}

    std::size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    const double* data() const { return data_.get(); }
    const double* begin() const { return data_.get(); }
    const double* end() const { return data_.get() + size_; }

    const double& operator[](std::size_t index) const {
        assert(index < size_);
        return data_.get()[index];
    }
    const double& front() const { return (*this)[0]; }
    const double& back() const { return (*this)[size_ - 1]; }

    std::span<const double> span() const { return {data_.get(), size_}; }
    operator std::span<const double>() const { return span(); }

    // The first `count` numbers (all of them when there are fewer), sharing this column's storage.
    LogColumn first(std::size_t count) const;

    // The same numbers in the same order.
    friend bool operator==(const LogColumn& column, std::span<const double> numbers);

private:
    std::shared_ptr<const double> data_;
    std::size_t size_ = 0;
};
