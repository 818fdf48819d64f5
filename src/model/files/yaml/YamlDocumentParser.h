#pragma once

#include <string>

#include "model/files/ResourceParser.h"

// A reader of one of the studio's own YAML documents (circuits, monitors, configurations, log setups). `parse` gives
// no document for a file that is no YAML, the reason logged, and raises the YAML library's exception for content of
// the wrong shape; `read` gives no document for either, with the reason.
class YamlDocumentParser : public ResourceParser {
public:
    std::unique_ptr<Resource> parse(std::istream& stream, std::uint64_t size) final;
    std::unique_ptr<Resource> read(std::istream& stream, std::uint64_t size, std::string& refusal) final;

protected:
    // The document; none for a file that is no YAML (the reason logged, and put into `refusal` when given). Content
    // of the wrong shape raises the YAML library's exception, at its place.
    virtual std::unique_ptr<Resource> readDocument(std::istream& stream, std::string* refusal) = 0;
};
