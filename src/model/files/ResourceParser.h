#pragma once

#include <cstdint>
#include <fstream>
#include <memory>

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
};
