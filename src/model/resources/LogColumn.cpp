/*
 * Builds columns that own their numbers, shortens views and compares columns by value, whatever
 * their strides.
 */
#include "model/resources/LogColumn.h"

#include <algorithm>

LogColumn::LogColumn(std::initializer_list<double> numbers) : LogColumn(std::vector<double>(numbers)) {}

LogColumn::LogColumn(std::vector<double> numbers) : size_(numbers.size()) {
    // The vector lives on the heap under shared ownership, so the address taken from it next stays
    // valid when the pointer is moved into owner_.
    auto owner = std::make_shared<const std::vector<double>>(std::move(numbers));
    first_ = reinterpret_cast<const unsigned char*>(owner->data());
    owner_ = std::move(owner);
}

LogColumn LogColumn::first(std::size_t count) const {
    LogColumn head = *this;
    head.size_ = std::min(count, size_);
    return head;
}

// Different lengths compare unequal, and so does a column holding a NaN, even with itself.
bool operator==(const LogColumn& column, std::span<const double> numbers) {
    return std::equal(column.begin(), column.end(), numbers.begin(), numbers.end());
}

bool operator==(const LogColumn& a, const LogColumn& b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end());
}
