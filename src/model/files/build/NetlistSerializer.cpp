/*
 * Writes a netlist as a YAML map with two parts: "components", keyed by component name, and
 * "nets", keyed by net name. Both hold their pins in the same form, through writePins.
 */
#include "model/files/build/NetlistSerializer.h"

#include <yaml-cpp/yaml.h>

#include "model/Netlist.h"
#include "model/files/yaml/YamlFile.h"

namespace {

// Writes only the list, so the caller must have emitted the key and YAML::Value first. With no
// pins the value is an empty list, not a null.
void writePins(YAML::Emitter& out, const std::vector<NetlistComponentPin>& pins) {
    out << YAML::BeginSeq;
    for (const NetlistComponentPin& pin : pins) {
        out << YAML::BeginMap;
        out << YAML::Key << "number" << YAML::Value << pin.number;
        out << YAML::Key << "pin_type" << YAML::Value << pin.pin_type;
        out << YAML::Key << "owner_name" << YAML::Value << pin.owner_name;
        out << YAML::EndMap;
    }
    out << YAML::EndSeq;
}

void writeComponent(YAML::Emitter& out, const NetlistComponent& component) {
    // emitKey emits YAML::Key itself, so only YAML::Value follows. A name of 300 double quotes is
    // bounded at 300 + 2 + 900 = 1202 characters, over 1024, and becomes an explicit key.
    ostrel::yaml_file::emitKey(out, component.name);
    out << YAML::Value << YAML::BeginMap;
    out << YAML::Key << "type" << YAML::Value << component.type;
    out << YAML::Key << "pins" << YAML::Value;
    writePins(out, component.pins);
    out << YAML::Key << "attributes" << YAML::Value << YAML::BeginMap;
    for (const auto& [key, value] : component.attributes) {
        ostrel::yaml_file::emitKey(out, key);
        out << YAML::Value << value;
    }
    out << YAML::EndMap;
    out << YAML::EndMap;
}

} // namespace

std::vector<char> NetlistSerializer::serialize(const Resource& resource) {
    const auto& netlist = static_cast<const Netlist&>(resource);
    YAML::Emitter out;
    out << YAML::BeginMap;
    out << YAML::Key << "components" << YAML::Value << YAML::BeginMap;
    // Components are written in the order the netlist holds them; each name becomes a key of this
    // one map, so names need to be unique.
    for (const NetlistComponent& component : netlist.components) {
        writeComponent(out, component);
    }
    out << YAML::EndMap;
    out << YAML::Key << "nets" << YAML::Value << YAML::BeginMap;
    for (const auto& [name, pins] : netlist.nets) {
        ostrel::yaml_file::emitKey(out, name);
        out << YAML::Value;
        writePins(out, pins);
    }
    out << YAML::EndMap;
    out << YAML::EndMap;
    return ostrel::yaml_file::bytesOf(out);
}

std::vector<char> NetlistSerializer::serialize() {
    return serialize(Netlist{});
}
