#pragma once

#include <cassert>
#include <cstddef>
#include <cstring>
#include <initializer_list>
#include <iterator>
#include <memory>
#include <span>
#include <vector>

// A read-only view onto one column of recorded numbers (a log's sample times or one signal's values).
//
// The view shares ownership of the storage it looks at, so it stays valid when the log it came from is gone; copying
// a view copies no number. Many views may look at one column: every signal of a log read from a file views the same
// time column.
//
// The numbers need not lie next to each other: a column may look at every record of a file mapped into memory, one
// number per record, `stride` bytes apart and at any byte (a file's records start where its header ends). So a number
// is read as bytes and given by value.
class LogColumn {
public:
    // Walks the numbers in order; a random-access iterator whose numbers are read, not referred to.
    class const_iterator {
    public:
        using iterator_category = std::random_access_iterator_tag;
        using iterator_concept = std::random_access_iterator_tag;
        using value_type = double;
        using difference_type = std::ptrdiff_t;
        using pointer = void;
        using reference = double;

        const_iterator() = default;
        const_iterator(const unsigned char* at, std::ptrdiff_t stride) : at_(at), stride_(stride) {}

        double operator*() const { return read(at_); }
        double operator[](difference_type n) const { return read(at_ + n * stride_); }
        const_iterator& operator++() {
            at_ += stride_;
            return *this;
        }
        const_iterator operator++(int) {
            const_iterator before = *this;
            at_ += stride_;
            return before;
        }
        const_iterator& operator--() {
            at_ -= stride_;
            return *this;
        }
        const_iterator operator--(int) {
            const_iterator before = *this;
            at_ -= stride_;
            return before;
        }
        const_iterator& operator+=(difference_type n) {
            at_ += n * stride_;
            return *this;
        }
        const_iterator& operator-=(difference_type n) {
            at_ -= n * stride_;
            return *this;
        }
        friend const_iterator operator+(const_iterator it, difference_type n) { return it += n; }
        friend const_iterator operator+(difference_type n, const_iterator it) { return it += n; }
        friend const_iterator operator-(const_iterator it, difference_type n) { return it -= n; }
        friend difference_type operator-(const const_iterator& a, const const_iterator& b) {
            return a.stride_ == 0 ? 0 : (a.at_ - b.at_) / a.stride_;
        }
        friend bool operator==(const const_iterator& a, const const_iterator& b) { return a.at_ == b.at_; }
        friend auto operator<=>(const const_iterator& a, const const_iterator& b) { return a.at_ <=> b.at_; }

    private:
        const unsigned char* at_ = nullptr;
        std::ptrdiff_t stride_ = sizeof(double);
    };

    using value_type = double;
    using size_type = std::size_t;
    using iterator = const_iterator;

    LogColumn() = default;
    // A column of its own holding these numbers.
    LogColumn(std::initializer_list<double> numbers);
    explicit LogColumn(std::vector<double> numbers);
    // The first `size` numbers at `data`, kept alive by `data`'s owner.
    LogColumn(std::shared_ptr<const double> data, std::size_t size)
        : owner_(data), first_(reinterpret_cast<const unsigned char*>(data.get())), size_(size) {}
    // `size` numbers, the first at `first` and each next one `stride` bytes further, kept alive by `owner`.
    LogColumn(std::shared_ptr<const void> owner, const void* first, std::size_t size, std::size_t stride)
        : owner_(std::move(owner)), first_(static_cast<const unsigned char*>(first)), size_(size),
          stride_(static_cast<std::ptrdiff_t>(stride)) {}

    std::size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    // Where the first number lies: two views of the same numbers give the same place.
    const void* data() const { return first_; }
    // Bytes from one number to the next: sizeof(double) where they lie next to each other.
    std::size_t stride() const { return static_cast<std::size_t>(stride_); }
    const_iterator begin() const { return {first_, stride_}; }
    const_iterator end() const { return {first_ + static_cast<std::ptrdiff_t>(size_) * stride_, stride_}; }

    double operator[](std::size_t index) const {
        assert(index < size_);
        return read(first_ + static_cast<std::ptrdiff_t>(index) * stride_);
    }
    // Where number `index` lies, to ask the memory for it ahead of reading it.
    const void* address(std::size_t index) const { return first_ + static_cast<std::ptrdiff_t>(index) * stride_; }
    double front() const { return (*this)[0]; }
    double back() const { return (*this)[size_ - 1]; }

    // The first `count` numbers (all of them when there are fewer), sharing this column's storage.
    LogColumn first(std::size_t count) const;

    // The same numbers in the same order.
    friend bool operator==(const LogColumn& column, std::span<const double> numbers);
    friend bool operator==(const LogColumn& a, const LogColumn& b);

private:
    // A number as the machine stores it, wherever it lies: one plain load.
    static double read(const unsigned char* at) {
        double number;
        std::memcpy(&number, at, sizeof number);
        return number;
    }

    std::shared_ptr<const void> owner_;
    const unsigned char* first_ = nullptr;
    std::size_t size_ = 0;
    std::ptrdiff_t stride_ = sizeof(double);
};
