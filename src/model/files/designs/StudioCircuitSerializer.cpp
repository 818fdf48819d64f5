#include "model/files/designs/StudioCircuitSerializer.h"

#include <string>

#include "model/files/designs/DesignFile.h"
#include "model/resources/Circuit.h"

std::vector<char> StudioCircuitSerializer::serialize(const Resource& resource) {
    const auto& circuit = static_cast<const Circuit&>(resource);
    // What the YAML emitter writes for this mapping; the items raise before anything is returned.
    std::string text = circuit.is_main ? "is_main: true\n" : "is_main: false\n";
    ostrel::design_file::appendItems(text, circuit);
    return std::vector<char>(text.begin(), text.end());
}

std::vector<char> StudioCircuitSerializer::serialize() {
    return serialize(Circuit());
}
