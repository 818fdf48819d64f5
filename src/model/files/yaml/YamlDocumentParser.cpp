#include "model/files/yaml/YamlDocumentParser.h"

#include <yaml-cpp/exceptions.h>

#include "model/files/yaml/YamlFile.h"

std::unique_ptr<Resource> YamlDocumentParser::parse(std::istream& stream, std::uint64_t /*size*/) {
    return readDocument(stream, nullptr);
}

std::unique_ptr<Resource> YamlDocumentParser::read(std::istream& stream, std::uint64_t /*size*/, std::string& refusal) {
    try {
        return readDocument(stream, &refusal);
    } catch (const YAML::Exception& error) {
        refusal = ostrel::yaml_file::refuseContent(error);
    }
    return nullptr;
}
