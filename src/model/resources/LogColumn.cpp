#include "model/resources/LogColumn.h"

#include <algorithm>

LogColumn::LogColumn(std::initializer_list<double> numbers) : LogColumn(std::vector<double>(numbers)) {}

LogColumn::LogColumn(std::vector<double> numbers) : size_(numbers.size()) {
    auto owner = std::make_shared<const std::vector<double>>(std::move(numbers));
    data_ = std::shared_ptr<const double>(owner, owner->data());
}

LogColumn LogColumn::first(std::size_t count) const {
    return LogColumn(data_, std::min(count, size_));
}

bool operator==(const LogColumn& column, std::span<const double> numbers) {
    return std::equal(column.begin(), column.end(), numbers.begin(), numbers.end());
}
