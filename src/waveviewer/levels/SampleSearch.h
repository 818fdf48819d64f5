#pragma once

#include <cmath>
#include <cstddef>
#include <cstdlib>
#include <limits>
#include <stdexcept>
#include <type_traits>

// Searches on sample vectors sorted by ascending time. X and Y are anything with size() and operator[] giving a
// number: a vector, a log column, a wave's rebased times.
namespace ostrel_algo {

// The index of the element of x nearest to v; the largest size_t for an empty x. On a tie the later of the two
// neighbours wins when the probe lies before v, the earlier when it lies after. An x that is not sorted gives some
// index in range, as do NaN times or a NaN probe; the search always ends.
template <typename X, typename T> std::size_t findClosestX(const X& x, T v) {
    const std::size_t n = x.size();
    if (n == 0) {
        return std::numeric_limits<std::size_t>::max();
    }
    if (n == 1 || v <= x[0]) {
        return 0;
    }
    if (v >= x[n - 1]) {
        return n - 1;
    }
    // On sorted times x[0] < v < x[n - 1] here, so a probe above v is never index 0 and a probe at or below v never
    // index n - 1. Times out of order or not numbers (a damaged log) can walk the probe to either end: the search
    // stops there rather than look past it.
    std::size_t lo = 0;
    std::size_t hi = n - 1;
    while (lo <= hi) {
        const std::size_t mid = lo + (hi - lo) / 2;
        const bool above = x[mid] > v;
        if (above ? mid == 0 : mid == n - 1) {
            return mid;
        }
        std::size_t other;
        if (above) {
            if (!(x[mid - 1] < v)) {
                hi = mid - 1;
                continue;
            }
            other = mid - 1;
        } else {
            if (!(x[mid + 1] > v)) {
                lo = mid + 1;
                continue;
            }
            other = mid + 1;
        }
        const auto distance = [&](std::size_t i) { return std::abs(static_cast<double>(x[i]) - v); };
        return distance(mid) < distance(other) ? mid : other;
    }
    // Only reached on unsorted input or a v that compares with nothing (NaN); lo never passes n - 1.
    return lo;
}

// The range of the finite y over the samples whose times x lie between t0 and t1 (the samples closest to both ends
// included, at least two when there are two): an infinity has no place on a scale. Gives 0 and 1 when no sample
// counts: t1 before t0, empty vectors, only NaN or infinities.
template <typename X, typename Y, typename T> void findMinMax(const X& x, const Y& y, T t0, T t1, T& min, T& max) {
    min = std::numeric_limits<T>::max();
    max = -std::numeric_limits<T>::max();
    if (x.size() != y.size()) {
        throw std::invalid_argument("vec_t and vec_y must have the same size");
    }
    const std::size_t n = x.size();
    if (n == 0) {
        min = 0;
        max = 1;
        return;
    }
    const std::size_t i0 = findClosestX(x, t0);
    std::size_t i1 = findClosestX(x, t1);
    if (i0 == i1 && i0 < n - 1) {
        i1 = i0 + 1;
    }
    // Read as plain numbers first, as quick as it gets; only a range that reaches an infinity is read again.
    const auto scan = [&](auto finiteOnly) {
        min = std::numeric_limits<T>::max();
        max = -std::numeric_limits<T>::max();
        bool changed = false;
        for (std::size_t i = i0; i <= i1; ++i) {
            const T value = y[i];
            if constexpr (decltype(finiteOnly)::value) {
                if (!std::isfinite(value)) {
                    continue;
                }
            }
            if (value < min) {
                min = value;
                changed = true;
            }
            if (value > max) {
                max = value;
                changed = true;
            }
        }
        return changed;
    };
    bool changed = scan(std::false_type{});
    if (changed && (std::isinf(min) || std::isinf(max))) {
        changed = scan(std::true_type{});
    }
    if (!changed) {
        min = 0;
        max = 1;
    }
}

} // namespace ostrel_algo
