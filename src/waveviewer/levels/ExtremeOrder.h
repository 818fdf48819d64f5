#pragma once

#include <cmath>
#include <limits>

namespace wave_viewer::extreme_order {

// Which of two values the tables of extremes take as the lower or the higher: only a finite value counts, since an
// infinity has no place on a scale and a value that is not a number none at all.

constexpr double INF = std::numeric_limits<double>::infinity();

// Whether a counts as lower than b: a finite number is lower than anything that is not one, and nothing else is.
inline bool lower(double a, double b) {
    return a < b ? a != -INF : std::isfinite(a) && !std::isfinite(b);
}

inline bool higher(double a, double b) {
    return a > b ? a != INF : std::isfinite(a) && !std::isfinite(b);
}

// The same with infinities counted as numbers: as quick as a plain comparison, and alike where neither is one.
inline bool lowerCountingInfinities(double a, double b) {
    return a < b || (std::isnan(b) && !std::isnan(a));
}

inline bool higherCountingInfinities(double a, double b) {
    return a > b || (std::isnan(b) && !std::isnan(a));
}

// lower or higher where the values may hold an infinity, the quick ones where they hold none.
template <bool INFINITE> bool lowerIn(double a, double b) {
    if constexpr (INFINITE) {
        return lower(a, b);
    } else {
        return lowerCountingInfinities(a, b);
    }
}

template <bool INFINITE> bool higherIn(double a, double b) {
    if constexpr (INFINITE) {
        return higher(a, b);
    } else {
        return higherCountingInfinities(a, b);
    }
}

} // namespace wave_viewer::extreme_order
