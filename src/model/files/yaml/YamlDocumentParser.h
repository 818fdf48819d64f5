#pragma once

#include <string>

#include "model/files/ResourceParser.h"

// A reader of one of the studio's own YAML documents (circuits, monitors, configurations, log setups). A file that is
// no YAML, or whose content has the wrong shape, is refused with the reason, the line and column of the fault where
// the file has them.
class YamlDocumentParser : public ResourceParser {
protected:
    DocumentRead readStream(std::istream& stream, std::uint64_t size) final;
    // The document; none for a file that is no YAML (the reason logged, and put into `refusal` when given). Content
    // of the wrong shape raises the YAML library's exception, at its place.
    virtual std::unique_ptr<Resource> readDocument(std::istream& stream, std::string* refusal) = 0;
};
