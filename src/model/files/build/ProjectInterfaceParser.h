#pragma once

#include "model/files/ResourceParser.h"

// Reader of a build's interface description (see BuildLayout) into a `ProjectInterface`.
//
// Only the top-level list "translators" is read; each entry needs the keys name, type, address, default_value, w
// and public. Of two entries with one name the first wins. A file that is no YAML is refused; an entry that lacks a key
// or holds a value that does not convert fails, in the YAML library's words.
class ProjectInterfaceParser : public ResourceParser {
public:
    ~ProjectInterfaceParser() override = default;

protected:
    DocumentRead readStream(std::istream& stream, std::uint64_t size) override;
};
