#pragma once

#include "model/factories/CircuitItemFactory.h"
#include "model/files/ResourceParser.h"

// Reads a circuit file into a Circuit. Each item is made from the catalogue by its type name and fitted to its
// instance (wire length, sheet pins, block ports) against an empty project spec; the editor fits it again
// against the real project.
class StudioCircuitParser : public ResourceParser {
public:
    explicit StudioCircuitParser(CircuitItemFactory* factory) : factory(factory) {}
    ~StudioCircuitParser() override = default;

    std::unique_ptr<Resource> parse(std::ifstream& stream, std::uint64_t size) override;

private:
    CircuitItemFactory* factory;
};
