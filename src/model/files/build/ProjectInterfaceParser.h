#pragma once

#include "model/files/ResourceParser.h"

// Reader of a build's interface description (build/interface.yml) into a `ProjectInterface`.
//
// Only the top-level list "translators" is read; each entry needs the keys name, type, address, default_value, w
// and public. Of two entries with one name the first wins. An entry that lacks a key or holds a value that does not
// convert raises the YAML library's exception, so the caller must be ready to catch it. The size is not used.
class ProjectInterfaceParser : public ResourceParser {
public:
    ~ProjectInterfaceParser() override = default;
    std::unique_ptr<Resource> parse(std::istream& stream, std::uint64_t size) override;
};
