#include "model/files/signalmaps/SignalMapFile.h"

#include <yaml-cpp/yaml.h>

#include "model/files/yaml/YamlFile.h"

namespace ostrel::signal_map_file {

namespace {

bool isContainer(const YAML::Node& node) {
    return node.IsSequence() || node.IsMap();
}

} // namespace

std::optional<SignalMap> read(std::istream& stream, std::string* refusal) {
    const std::optional<YAML::Node> tree = yaml_file::load(stream, refusal);
    if (!tree) {
        return std::nullopt;
    }
    SignalMap signals;
    const YAML::Node& root = *tree;
    if (root.IsNull()) {
        return signals;
    }
    if (root.IsScalar()) {
        throw YAML::Exception(root.Mark(), "a signal file holds a mapping at its top level, not a text");
    }
    const YAML::Node entries = root["signals"];
    if (!entries.IsDefined() || entries.IsNull() || entries.IsScalar()) {
        return signals;
    }
    if (!entries.IsMap() && entries.size() > 0) { // an empty list holds no signals, as an empty mapping
        throw YAML::Exception(entries.Mark(), "\"signals\" is a list, not a mapping of signal names to values");
    }
    for (const auto& entry : entries) {
        if (isContainer(entry.first)) {
            throw YAML::Exception(entry.first.Mark(), "a signal name is a list or a mapping, not a text");
        }
        std::string name = yaml_file::toName(entry.first, "signal name");
        if (isContainer(entry.second)) {
            throw YAML::Exception(entry.second.Mark(), "the value of the signal \"" + yaml_file::printable(name) +
                                                           "\" is a list or a mapping, not a text");
        }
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
