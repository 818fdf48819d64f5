#pragma once

#include <cstddef>
#include <functional>

// A point in design units (or pixels where a caller says so). Used as a key of ordered and hashed containers, so
// equality is exact: pins meet only where their computed coordinates agree to the last bit (+0.0 equals -0.0).
template <typename T> struct Position {
    T x{};
    T y{};

    bool operator==(const Position& other) const { return x == other.x && y == other.y; }
    bool operator<(const Position& other) const { return x < other.x || (x == other.x && y < other.y); }
};

namespace std {
template <typename T> struct hash<Position<T>> {
    size_t operator()(const Position<T>& p) const noexcept {
        // The hash of a floating-point zero is 0 for both signs, which keeps the hash consistent with equality.
        return hash<T>{}(p.x) ^ (hash<T>{}(p.y) << 1);
    }
};
} // namespace std
