#include "model/files/yaml/YamlDocumentParser.h"

#include <utility>

#include <yaml-cpp/exceptions.h>

#include "model/files/yaml/YamlFile.h"

DocumentRead YamlDocumentParser::readStream(std::istream& stream, std::uint64_t /*size*/) {
    std::string refusal;
    try {
        if (std::unique_ptr<Resource> document = readDocument(stream, &refusal)) {
            return document;
        }
    } catch (const YAML::Exception& error) {
        refusal = ostrel::yaml_file::refuseContent(error);
    }
    return DocumentRead::refusal(std::move(refusal));
}
