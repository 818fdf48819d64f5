/*
 * Builds a Circuit from a YAML tree: first the main flag, then the items, which the two callbacks
 * make and fit through the factory. A stream that yields no tree gives a null pointer, while a
 * main flag that is no boolean is thrown as an exception carrying its position.
 */
#include "model/files/StudioCircuitParser.h"

#include <optional>
#include <string>

#include "model/ProjectSpec.h"
#include "model/files/DesignFile.h"
#include "model/files/YamlFile.h"
#include "model/resources/Circuit.h"

std::unique_ptr<Resource> StudioCircuitParser::parse(std::ifstream& stream, std::uint64_t /*size*/) {
    const std::optional<YAML::Node> document = ostrel::yaml_file::load(stream);
    if (!document) {
        return nullptr;
    }
    const YAML::Node topLevel = ostrel::design_file::topLevelOf(*document);
    auto circuit = std::make_unique<Circuit>();
    // Without this key the circuit keeps its default flag.
    if (const YAML::Node isMain = topLevel["is_main"]; isMain.IsDefined()) {
        bool value = false;
        if (!YAML::convert<bool>::decode(isMain, value)) {
            throw YAML::Exception(isMain.Mark(), "\"is_main\" is neither true nor false");
        }
        circuit->is_main = value;
    }
    const ProjectSpec noProject;
    ostrel::design_file::readItems(
        topLevel, *circuit, [this](const std::string& typeName) { return factory->createItem(typeName); },
        [this, &noProject](DesignItem& item) { factory->updateItemSpec(item, noProject); });
    return circuit;
}
