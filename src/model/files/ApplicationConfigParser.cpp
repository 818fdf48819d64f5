/*
 * Reads the settings from YAML into a new ApplicationConfig, key by key. Each value is converted
 * by the YAML helpers, and faults leave as exceptions.
 */
#include "model/files/ApplicationConfigParser.h"

#include <stdexcept>

#include <yaml-cpp/yaml.h>

#include "model/files/yaml/YamlFile.h"
#include "model/resources/ApplicationConfig.h"

namespace {

// A sequence or a map is walked; a scalar or an empty value holds no entries.
bool hasEntries(const YAML::Node& node) {
    return node.IsDefined() && (node.IsSequence() || node.IsMap());
}

} // namespace

DocumentRead ApplicationConfigParser::readStream(std::istream& stream, std::uint64_t /*size*/) {
    namespace yf = ostrel::yaml_file;
    // Tested before parsing, because a failed stream could otherwise pass for an empty file.
    if (stream.fail()) {
        throw std::runtime_error("The settings file could not be read.");
    }
    const YAML::Node root = yf::parse(stream);
    // A read error part way can look like the end of the text, so the parsed tree is dropped
    // rather than taken as whole.
    if (stream.bad()) {
        throw std::runtime_error("The settings file could not be read.");
    }
    auto config = std::make_unique<ApplicationConfig>();
    if (root.IsNull()) {
        return config;
    }
    if (const YAML::Node projects = root["projects"]; hasEntries(projects)) {
        for (const auto& project : projects) {
            config->projects.push_back(yf::toText(project));
        }
    }
    // A key with a null value still counts as defined and goes to the conversion; only an absent
    // key skips it.
    if (const YAML::Node token = root["tokenId"]; token.IsDefined()) {
        config->tokenId = yf::toText(token);
    }
    if (const YAML::Node service = root["buildService"]; service.IsDefined()) {
        config->buildService = yf::toText(service);
    }
    if (const YAML::Node darkMode = root["darkMode"]; darkMode.IsDefined()) {
        config->darkMode = yf::toBool(darkMode);
    }
    if (const YAML::Node names = root["deviceNames"]; hasEntries(names)) {
        for (const auto& entry : names) {
            std::string serial = yf::toName(entry.first, "unit serial number");
            // A serial number listed twice keeps its last name.
            config->deviceNames[std::move(serial)] = yf::toName(entry.second, "unit name");
        }
    }
    return config;
}
