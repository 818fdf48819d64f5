#include "model/sources/IncludeBudget.h"

#include <algorithm>

namespace ostrel {

namespace {

// Never shown: a reading whose allowance ended is made again without it.
constexpr const char* kBeyondAllowance = "the included files hold more than this reading may take";

std::string overBudget() {
    return "the included files hold more than " + std::to_string(kMaxIncludeReading >> 20) +
           " MB in all, each counted as at least " + std::to_string(kLeastIncludeCost >> 10) + " KB";
}

} // namespace

IncludeBudget::Answer IncludeBudget::read(std::string_view name, std::string_view includingPath, int open) {
    if (!reader_) {
        return {nullptr, "included files are not read here"};
    }
    if (open >= kMaxIncludeNesting) {
        return {nullptr, "included files nest deeper than " + std::to_string(kMaxIncludeNesting)};
    }
    if (spent_ + kLeastIncludeCost > kMaxIncludeReading) {
        return {nullptr, overBudget()};
    }
    ReadingAllowance* allowance = reader_.readingAllowance();
    if (allowance != nullptr && allowance->hasEnded()) {
        return {nullptr, kBeyondAllowance}; // nothing more is looked at
    }
    spent_ += kLeastIncludeCost;
    std::string key(includingPath);
    key += '\n';
    key += name;
    auto [entry, added] = read_.try_emplace(std::move(key));
    if (added) {
        entry->second = reader_(name, includingPath);
    }
    IncludedFile& found = entry->second;
    // Every time: a file brought in again is read again by the parser.
    if (allowance != nullptr &&
        !allowance->take(std::max(ReadingAllowance::kLeastIncludeBytes, found.text ? found.text->size() : 0))) {
        return {nullptr, kBeyondAllowance};
    }
    if (!found.text) {
        return {nullptr, found.problem.empty() ? "it cannot be read" : found.problem};
    }
    const std::size_t rest = found.text->size() - std::min(found.text->size(), kLeastIncludeCost);
    if (rest > kMaxIncludeReading - spent_) {
        found.text.reset(); // kept no longer: what was refused must not fill memory either
        found.problem = overBudget();
        return {nullptr, found.problem};
    }
    spent_ += rest;
    return {&found, {}};
}

} // namespace ostrel
