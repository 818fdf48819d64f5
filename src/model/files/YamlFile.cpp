#include "model/files/YamlFile.h"

#include "core/Logger.h"

namespace ostrel::yaml_file {

std::optional<YAML::Node> load(std::istream& stream) {
    if (stream.fail()) { // fail() covers the bad bit as well; end-of-file alone does not count
        log << ERROR << "Error with stream state before parsing." << std::endl;
        stream.clear();
        stream.seekg(0);
    }
    try {
        return YAML::Load(stream);
    } catch (const YAML::ParserException&) {
        log << ERROR << "Parsing error: " << std::endl;
    } catch (const YAML::Exception&) {
        log << ERROR << "General YAML Exception: " << std::endl;
    }
    return std::nullopt;
}

std::vector<char> bytesOf(const YAML::Emitter& emitter) {
    const char* text = emitter.c_str();
    return std::vector<char>(text, text + emitter.size());
}

std::string toText(const YAML::Node& node) {
    return node.as<std::string>();
}

std::int32_t toInt(const YAML::Node& node) {
    return node.as<std::int32_t>();
}

bool toBool(const YAML::Node& node) {
    return node.as<bool>();
}

} // namespace ostrel::yaml_file
