#pragma once

#include <cstdint>
#include <fstream>
#include <memory>
#include <string>

#include "model/resources/Resource.h"

// Reader of one document file format.
//
// `parse` is given a stream opened on the whole file in binary mode, at its start, and the file's size as measured
// by the caller (all bits set when it could not be measured; no reader needs it). It gives a new document with an
// empty path, or none when it rejected the file and logged why. Content it cannot turn into a document may raise a
// std::exception, which the caller reports. A reader keeps nothing between calls.
class ResourceParser {
public:
    virtual ~ResourceParser() = default;
    virtual std::unique_ptr<Resource> parse(std::ifstream& stream, std::uint64_t size) = 0;
    // `parse` for a caller that tells the user why a file gives no document. A reader that knows why gives no document
    // for every file it refuses, for its syntax or for its content, and puts the reason into `refusal` as the user is
    // to read it, with the line and column of the fault where the file has them (it is logged as well). A reader that
    // does not know reads as `parse` does and leaves `refusal` as it was.
    virtual std::unique_ptr<Resource> read(std::ifstream& stream, std::uint64_t size, std::string& refusal) {
        static_cast<void>(refusal);
        return parse(stream, size);
    }
};
