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
        [this, &noProject](DesignItem& item) {
            // A block's source may be large, and lies in a project this reader does not know: whoever uses the
            // circuit fits its blocks in its project (the board beside the window, the netlist as it flattens).
            if (!CircuitItemFactory::blockLanguage(item)) {
                factory->updateItemSpec(item, noProject);
            }
        });
    if (!ostrel::yaml_file::readEvents(stream, reader, refusal)) {
        return nullptr;
    }
    reader.finish();
    return circuit;
}
