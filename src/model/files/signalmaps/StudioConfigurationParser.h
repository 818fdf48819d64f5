#pragma once

#include "model/files/yaml/YamlDocumentParser.h"

// Reader of configuration files into a `Configuration`. The size argument is not used.
class StudioConfigurationParser : public YamlDocumentParser {
public:
    ~StudioConfigurationParser() override = default;

protected:
    std::unique_ptr<Resource> readDocument(std::istream& stream, std::string* refusal) override;
};
