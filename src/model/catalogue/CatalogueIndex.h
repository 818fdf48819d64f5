#pragma once

#include <cstddef>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "model/items/DesignItemSpec.h"

// Index maps of an item catalogue, filled only after every entry is in place so that the addresses stay valid.
// A later entry with the same type name replaces an earlier one.
namespace catalogue_index {

template <typename Id> using IdsByName = std::map<std::string, Id, std::less<>>;
using SpecsByName = std::map<std::string, const DesignItemSpec*, std::less<>>;

inline SpecsByName specsByName(const std::vector<DesignItemSpec>& specs) {
    SpecsByName byName;
    for (const DesignItemSpec& spec : specs) {
        byName.insert_or_assign(spec.typeName, &spec);
    }
    return byName;
}

template <typename Id> IdsByName<Id> idsByName(const std::vector<DesignItemSpec>& specs) {
    IdsByName<Id> byName;
    for (std::size_t i = 0; i < specs.size(); ++i) {
        byName.insert_or_assign(specs[i].typeName, static_cast<Id>(i));
    }
    return byName;
}

} // namespace catalogue_index
