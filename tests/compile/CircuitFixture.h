#pragma once

#include <cmath>
#include <complex>
#include <memory>
#include <string>

#include "model/AlgoConfig.h"
#include "model/ProjectSpec.h"
#include "model/catalogue/CircuitItemsSpec.h"
#include "model/items/DesignItem.h"
#include "model/items/Position.h"
#include "model/resources/Circuit.h"

// Circuits built in code from the catalogue.
namespace circuit_fixture {

inline const CircuitItemsSpec& catalogue() {
    static const CircuitItemsSpec instance;
    return instance;
}

inline const DesignItemSpec& wireKind() {
    return catalogue().specs[CircuitItemsSpec::Wire];
}

// A wire's two pins from its "length", as the item factory gives them.
inline void refreshWire(DesignItem& item) {
    if (item.spec.typeName != "Wire") {
        return;
    }
    const double length = ostrel_algo::getDoubleConfig(item.attributes, "length", 1.0);
    item.spec.pads = {{-length / 2, 0, PIN_WIRE_END, ""}, {length / 2, 0, PIN_WIRE_END, ""}};
}

inline void refreshSpec(DesignItem& item, const ProjectSpec&) {
    refreshWire(item);
}

inline DesignItem item(const std::string& type, const std::string& name, double x, double y,
                       std::complex<double> orientation = {1.0, 0.0}) {
    DesignItem made;
    made.spec = *catalogue().findSpec(type);
    for (const ItemFieldSpec& field : made.spec.fieldSpecs) {
        made.attributes[field.key] = field.defaultValue;
    }
    made.attributes["Name"] = name;
    made.x = x;
    made.y = y;
    made.orientation = orientation;
    return made;
}

// A wire item whose first pin lies at (x1, y1) and second at (x2, y2), turned to point from the first to the second.
inline DesignItem wire(const std::string& name, double x1, double y1, double x2, double y2) {
    const double length = std::abs(x2 - x1) + std::abs(y2 - y1);
    std::complex<double> orientation{1.0, 0.0};
    if (length > 0) {
        orientation = std::complex<double>{(x2 - x1) / length, (y2 - y1) / length};
    }
    DesignItem made = item("Wire", name, (x1 + x2) / 2, (y1 + y2) / 2, orientation);
    made.attributes["length"] = std::to_string(length);
    refreshWire(made);
    return made;
}

inline void add(Circuit& circuit, DesignItem made) {
    const std::string key = made.attributes.at("Name");
    circuit.items.insert_or_assign(key, std::move(made));
}

// A circuit that passes its checks, so that a build goes on to the service: a resistor between two grounds.
inline Circuit groundedResistor() {
    Circuit circuit;
    add(circuit, item("Resistor", "R1", 10, 0));
    add(circuit, item("Ground", "G1", 0, 5));
    add(circuit, item("Ground", "G2", 20, 5));
    return circuit;
}

// The project "demo" in `folder`, whose one sheet is the grounded resistor: a build of it goes on to the service.
inline ProjectSpec buildableDemo(const std::string& folder) {
    ProjectSpec spec;
    spec.projectName = "demo";
    spec.projectUrl = folder;
    spec.topSheet = "main";
    spec.circuits["main"] = std::make_shared<const Circuit>(groundedResistor());
    return spec;
}

} // namespace circuit_fixture
