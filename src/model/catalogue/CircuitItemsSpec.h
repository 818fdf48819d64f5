#pragma once

#include <cstddef>
#include <optional>
#include <string_view>
#include <vector>

#include "model/catalogue/CatalogueIndex.h"
#include "model/items/DesignItemSpec.h"

// The catalogue of the kinds of item a circuit sheet can hold. Built in memory, immutable once built: its members
// are read directly but cannot be changed, so looking up a name that is absent never adds it. Neither copied nor
// moved, since specsByName points into specs.
class CircuitItemsSpec {
public:
    // A kind's ID is its index in specs; the editor's place mode and the component library carry it.
    enum ID : unsigned int {
        Ground,
        Wire,
        Resistor,
        Inductor,
        Capacitor,
        Transformer,
        Diode,
        VoltageDC,
        VoltageAC,
        CurrentDC,
        Switch,
        Thyristor,
        Mosfet,
        Amplifier,
        AnalogComparator,
        TimeToAnalog,
        CurrentMeasurement,
        PWM,
        PWMModulator,
        AndGate,
        OrGate,
        XorGate,
        NotGate,
        Latch,
        AnalogInput,
        AnalogOutput,
        DigitalInput,
        DigitalOutput,
        DCMotor,
        PMSM,
        ACIM,
        BLDCM,
        Cell,
        LeadBatt,
        Label,
        Block,
        CBlock,
        HierarchicalSheet,
        HierarchicalPin,
    };
    static constexpr std::size_t kindCount = 39;

    CircuitItemsSpec();
    CircuitItemsSpec(const CircuitItemsSpec&) = delete;
    CircuitItemsSpec& operator=(const CircuitItemsSpec&) = delete;

    // The entry of a kind by type name, or null when the catalogue has no such kind.
    const DesignItemSpec* findSpec(std::string_view typeName) const;
    // The ID of a kind by type name, or nothing when the catalogue has no such kind.
    std::optional<ID> findId(std::string_view typeName) const;

    const std::vector<DesignItemSpec> specs; // entry n is the kind whose ID is n
    const catalogue_index::SpecsByName specsByName;
    const catalogue_index::IdsByName<ID> idsByName;
};
