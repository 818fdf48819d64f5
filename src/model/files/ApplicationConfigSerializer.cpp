/*
 * Checks every text of the settings first and only then emits the YAML, so the emitter is not
 * started on values that fail a check. Pointers to the device name entries are collected during
 * the checks and sorted, and the same list later drives the output.
 */
#include "model/files/ApplicationConfigSerializer.h"

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include <yaml-cpp/yaml.h>

#include "model/files/yaml/YamlFile.h"
#include "model/resources/ApplicationConfig.h"

std::vector<char> ApplicationConfigSerializer::serialize(const Resource& resource) {
    namespace yf = ostrel::yaml_file;
    // The cast is unchecked: the caller must pass an ApplicationConfig, or the behaviour is
    // undefined.
    const auto& config = static_cast<const ApplicationConfig&>(resource);
    // The names are kept in a hash map; written in name order, the same settings always give the same bytes.
    std::vector<const std::pair<const std::string, std::string>*> names;
    for (const auto& entry : config.deviceNames) {
        yf::requireName(entry.first, "unit serial number");
        yf::requireName(entry.second, "unit name");
        names.push_back(&entry);
    }
    // Serial numbers compare as text, so "10" comes before "9". They are unique as map keys, which
    // leaves no ties.
    std::sort(names.begin(), names.end(), [](const auto* a, const auto* b) { return a->first < b->first; });
    for (const std::string& project : config.projects) {
        yf::requireText(project, "project folder");
    }
    yf::requireText(config.tokenId, "build token");
    yf::requireText(config.buildService, "build service address");
    YAML::Emitter out;
    out << YAML::BeginMap;
    out << YAML::Key << "projects" << YAML::Value << YAML::BeginSeq;
    for (const std::string& project : config.projects) {
        yf::emitText(out, project);
    }
    out << YAML::EndSeq;
    out << YAML::Key << "tokenId" << YAML::Value;
    yf::emitText(out, config.tokenId);
    // Written only when chosen, so that a file without the choice reads and writes back unchanged.
    if (!config.buildService.empty()) {
        out << YAML::Key << "buildService" << YAML::Value;
        yf::emitText(out, config.buildService);
    }
    out << YAML::Key << "darkMode" << YAML::Value << config.darkMode;
    out << YAML::Key << "deviceNames" << YAML::Value << YAML::BeginMap;
    for (const auto* entry : names) {
        yf::emitKey(out, entry->first);
        out << YAML::Value << entry->second;
    }
    out << YAML::EndMap;
    out << YAML::EndMap;
    return yf::bytesOf(out);
}

// Gives the file for default settings through the same path, so it has the same layout as a saved
// one.
std::vector<char> ApplicationConfigSerializer::serialize() {
    return serialize(ApplicationConfig{});
}
