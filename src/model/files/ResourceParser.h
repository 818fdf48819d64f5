#pragma once

#include <cstdint>
#include <istream>
#include <memory>
#include <stdexcept>
#include <string>

#include "model/resources/Resource.h"

class LoadProgress;

// Reader of one document file format.
//
// `parse` is given a stream opened on the whole file in binary mode, at its start, and the file's size as measured
// by the caller (all bits set when it could not be measured; no reader needs it). It gives a new document with an
// empty path, or none when it rejected the file and logged why. Content it cannot turn into a document may raise a
// std::exception, which the caller reports. A reader keeps nothing between calls.
class ResourceParser {
public:
    virtual ~ResourceParser() = default;
    virtual std::unique_ptr<Resource> parse(std::istream& stream, std::uint64_t size) = 0;
    // `parse` for a caller that tells the user why a file gives no document. A reader that knows why gives no document
    // for every file it refuses, for its syntax or for its content, and puts the reason into `refusal` as the user is
    // to read it, with the line and column of the fault where the file has them (it is logged as well). A reader that
    // does not know reads as `parse` does and leaves `refusal` as it was.
    virtual std::unique_ptr<Resource> read(std::istream& stream, std::uint64_t size, std::string& refusal) {
        static_cast<void>(refusal);
        return parse(stream, size);
    }

    // Thrown by `readPath` when the file cannot be opened (missing, unreadable, or not a regular file): what() says
    // why, naming the file, for the user.
    class Unopened : public std::runtime_error {
    public:
        using std::runtime_error::runtime_error;
    };

    // Whether this reader opens the file itself, given its path (`readPath`), instead of being handed a stream: one
    // that maps the file into memory rather than reading it through a stream.
    virtual bool readsByPath() const { return false; }
    // `read` for a reader that opens the file itself, as every read opens a file: only a regular file, never waiting
    // (see ReadableFile); throws Unopened otherwise. With `progress`, it reports how far into the file it has got and
    // gives no document once the load is cancelled.
    virtual std::unique_ptr<Resource> readPath(const std::string& path, std::string& refusal, LoadProgress* progress) {
        static_cast<void>(path);
        static_cast<void>(refusal);
        static_cast<void>(progress);
        return nullptr;
    }
};
