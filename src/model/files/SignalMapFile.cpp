/*
 * Turns the mapping under "signals" in a YAML document into a SignalMap and back. Reading gives
 * none only when no tree was loaded; an empty document, or one without entries there, gives an
 * empty map. Errors thrown on the way pass to the caller.
 */
#include "model/files/SignalMapFile.h"

#include <yaml-cpp/yaml.h>

#include "model/files/YamlFile.h"

namespace ostrel::signal_map_file {

std::optional<SignalMap> read(std::istream& stream) {
    const std::optional<YAML::Node> tree = yaml_file::load(stream);
    if (!tree) {
        return std::nullopt;
    }
    SignalMap signals;
    const YAML::Node& root = *tree;
    if (root.IsNull()) {
        return signals;
    }
    // A plain-scalar top level raises the library's bad-subscript error here.
    const YAML::Node entries = root["signals"];
    // IsDefined has to come first: asking for the type of a missing key's node throws.
    if (!entries.IsDefined() || entries.IsNull() || entries.IsScalar()) {
        return signals;
    }
    for (const auto& entry : entries) {
        std::string name = yaml_file::toName(entry.first, "signal name");
        // A name that occurs twice keeps its later value.
        signals[std::move(name)] = yaml_file::toText(entry.second);
    }
    return signals;
}

std::vector<char> write(const SignalMap& signals) {
    YAML::Emitter out;
    out << YAML::BeginMap << YAML::Key << "signals" << YAML::Value << YAML::BeginMap;
    for (const auto& [name, value] : signals) {
        yaml_file::requireName(name, "signal name");
        yaml_file::requireText(value, "value of a signal");
        yaml_file::emitKey(out, name);
        out << YAML::Value;
        yaml_file::emitText(out, value);
    }
    out << YAML::EndMap << YAML::EndMap;
    return yaml_file::bytesOf(out);
}

} // namespace ostrel::signal_map_file
