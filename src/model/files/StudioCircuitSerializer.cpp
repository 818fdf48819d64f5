/*
 * Writes a Circuit as one YAML map, the main flag first and then what writeItems adds, and gives
 * the bytes only if the emitter ended without an error.
 */
#include "model/files/StudioCircuitSerializer.h"

#include <stdexcept>

#include <yaml-cpp/yaml.h>

#include "model/files/DesignFile.h"
#include "model/files/YamlFile.h"
#include "model/resources/Circuit.h"

std::vector<char> StudioCircuitSerializer::serialize(const Resource& resource) {
    const auto& circuit = static_cast<const Circuit&>(resource);
    YAML::Emitter out;
    out << YAML::BeginMap;
    out << YAML::Key << "is_main" << YAML::Value << circuit.is_main;
    ostrel::design_file::writeItems(out, circuit);
    out << YAML::EndMap;
    // A half-emitted text must never replace a saved file.
    if (!out.good()) {
        throw std::runtime_error("Could not write the circuit: " + out.GetLastError());
    }
    return ostrel::yaml_file::bytesOf(out);
}

std::vector<char> StudioCircuitSerializer::serialize() {
    // Going through the other overload keeps the empty document equal to that of a default
    // Circuit.
    return serialize(Circuit());
}
