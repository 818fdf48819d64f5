#include "model/files/designs/StudioCircuitParser.h"

#include "model/ProjectSpec.h"
#include "model/files/designs/DesignEventReader.h"
#include "model/files/yaml/YamlEvents.h"
#include "model/resources/Circuit.h"

std::unique_ptr<Resource> StudioCircuitParser::readDocument(std::istream& stream, std::string* refusal) {
    // Read as the parser's events: a circuit of many items would need many times its size as a node tree.
    auto circuit = std::make_unique<Circuit>();
    const ProjectSpec noProject;
    ostrel::design_file::DesignEventReader reader(
        *circuit, &circuit->is_main, [this](const std::string& typeName) { return factory->createItem(typeName); },
        [this, &noProject](DesignItem& item) { factory->updateItemSpec(item, noProject); });
    if (!ostrel::yaml_file::readEvents(stream, reader, refusal)) {
        return nullptr;
    }
    reader.finish();
    return circuit;
}
