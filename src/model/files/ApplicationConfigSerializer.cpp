#include "model/files/ApplicationConfigSerializer.h"

#include <yaml-cpp/yaml.h>

#include "model/files/YamlFile.h"
#include "model/resources/ApplicationConfig.h"

std::vector<char> ApplicationConfigSerializer::serialize(const Resource& resource) {
    const auto& config = static_cast<const ApplicationConfig&>(resource);
    YAML::Emitter out;
    out << YAML::BeginMap;
    out << YAML::Key << "projects" << YAML::Value << YAML::BeginSeq;
    for (const std::string& project : config.projects) {
        out << project;
    }
    out << YAML::EndSeq;
    out << YAML::Key << "tokenId" << YAML::Value << config.tokenId;
    out << YAML::Key << "darkMode" << YAML::Value << config.darkMode;
    out << YAML::Key << "deviceNames" << YAML::Value << YAML::BeginMap;
    for (const auto& [serial, name] : config.deviceNames) {
        out << YAML::Key << serial << YAML::Value << name;
    }
    out << YAML::EndMap;
    out << YAML::EndMap;
    return ostrel::yaml_file::bytesOf(out);
}

std::vector<char> ApplicationConfigSerializer::serialize() {
    return serialize(ApplicationConfig{});
}
