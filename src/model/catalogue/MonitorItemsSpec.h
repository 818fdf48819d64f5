#pragma once

#include <cstddef>
#include <optional>
#include <string_view>
#include <vector>

#include "model/catalogue/CatalogueIndex.h"
#include "model/items/DesignItemSpec.h"

// The catalogue of the widgets a monitor dashboard can hold, each bound to one signal of the unit. Immutable once
// built, like the circuit catalogue: looking up an absent name never adds it. Neither copied nor moved.
class MonitorItemsSpec {
public:
    // A kind's ID is its index in specs; the monitor toolbar and place mode carry it.
    enum ID : unsigned int {
        DigitalMeasurement,
        DigitalActuator,
        AnalogMeasurement,
        AnalogActuator,
        Plot,
        // A default entry with the empty type name that no kind fills. It keeps the IDs as they are and lets a
        // monitor holding a widget with an empty type name still load.
        Unnamed,
    };
    static constexpr std::size_t kindCount = 6;

    MonitorItemsSpec();
    MonitorItemsSpec(const MonitorItemsSpec&) = delete;
    MonitorItemsSpec& operator=(const MonitorItemsSpec&) = delete;

    // The entry of a kind by type name, or null when the catalogue has no such kind.
    const DesignItemSpec* findSpec(std::string_view typeName) const;
    // The ID of a kind by type name, or nothing when the catalogue has no such kind.
    std::optional<ID> findId(std::string_view typeName) const;

    const std::vector<DesignItemSpec> specs; // entry n is the kind whose ID is n
    const catalogue_index::SpecsByName specsByName;
    const catalogue_index::IdsByName<ID> idsByName;
};
