#pragma once

#include "model/files/yaml/YamlDocumentParser.h"

// Reader of log-setup files into a `LogSetup`. The size argument is not used.
class StudioLogSetupParser : public YamlDocumentParser {
public:
    ~StudioLogSetupParser() override = default;

protected:
    std::unique_ptr<Resource> readDocument(std::istream& stream, std::string* refusal) override;
};
