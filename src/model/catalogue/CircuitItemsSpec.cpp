/*
 * Builds the entry list first and the two name maps from it, an order fixed by the members'
 * declaration, and looks names up by string_view without making a std::string.
 */
#include "model/catalogue/CircuitItemsSpec.h"

#include "model/catalogue/CircuitKinds.h"

CircuitItemsSpec::CircuitItemsSpec()
    : specs(makeCircuitKinds()), specsByName(catalogue_index::specsByName(specs)),
      idsByName(catalogue_index::idsByName<ID>(specs)) {}

const DesignItemSpec* CircuitItemsSpec::findSpec(std::string_view typeName) const {
    const auto it = specsByName.find(typeName);
    return it == specsByName.end() ? nullptr : it->second;
}

std::optional<CircuitItemsSpec::ID> CircuitItemsSpec::findId(std::string_view typeName) const {
    const auto it = idsByName.find(typeName);
    if (it == idsByName.end()) {
        return std::nullopt;
    }
    return it->second;
}
