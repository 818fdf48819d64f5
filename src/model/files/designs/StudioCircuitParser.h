#pragma once

#include "model/factories/CircuitItemFactory.h"
#include "model/files/yaml/YamlDocumentParser.h"

// Reads a circuit file into a Circuit. Each item is made from the catalogue by its type name and fitted to its
// instance (wire length, sheet pins) against an empty project spec; the editor fits it again against the real
// project. Verilog and C blocks are left as the catalogue makes them, without pins: their sources are read by
// whoever fits them in a project, never by this reader.
class StudioCircuitParser : public YamlDocumentParser {
public:
    explicit StudioCircuitParser(CircuitItemFactory* factory) : factory(factory) {}
    ~StudioCircuitParser() override = default;

protected:
    std::unique_ptr<Resource> readDocument(std::istream& stream, std::string* refusal) override;

private:
    CircuitItemFactory* factory;
};
