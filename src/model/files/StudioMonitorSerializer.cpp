/*
 * Writes a monitor as a single YAML map, whose contents come from writeItems, and hands back the
 * emitter's bytes. Without a resource it writes a default-constructed Monitor by the same path.
 */
#include "model/files/StudioMonitorSerializer.h"

#include <stdexcept>

#include <yaml-cpp/yaml.h>

#include "model/files/DesignFile.h"
#include "model/files/YamlFile.h"
#include "model/resources/Monitor.h"

std::vector<char> StudioMonitorSerializer::serialize(const Resource& resource) {
    // Unchecked cast: the caller must pass a Monitor.
    const auto& monitor = static_cast<const Monitor&>(resource);
    YAML::Emitter out;
    out << YAML::BeginMap;
    ostrel::design_file::writeItems(out, monitor);
    out << YAML::EndMap;
    // A half-emitted text must never replace a saved file.
    if (!out.good()) {
        throw std::runtime_error("Could not write the monitor: " + out.GetLastError());
    }
    return ostrel::yaml_file::bytesOf(out);
}

std::vector<char> StudioMonitorSerializer::serialize() {
    return serialize(Monitor());
}
