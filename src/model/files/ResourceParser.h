#pragma once

#include <cstdint>
#include <istream>

#include "model/files/DocumentRead.h"

class LoadProgress;
class ReadableFile;

// Reader of one document file format. It says no in one way, its answer (see DocumentRead), and throws no error: what
// it throws is only what the stream it is handed throws that is no std::exception (the cancellation of a stream
// counting a load's progress). A reader keeps nothing between calls.
class ResourceParser {
public:
    virtual ~ResourceParser() = default;

    // A new document with an empty path, from a stream opened on the whole file in binary mode, at its start; `size`
    // is the file's size as the caller measured it (all bits set when it could not be measured; no reader needs it).
    DocumentRead read(std::istream& stream, std::uint64_t size);
    // Whether this reader reads an opened file itself (`readOpened`) instead of being handed a stream: one that maps
    // the file into memory rather than reading it through a stream.
    virtual bool readsOpenedFiles() const { return false; }
    // `read` for the file opened for reading (see ReadableFile), by a reader that reads opened files. With `progress`,
    // it reports how far into the file it has got and gives no document once the load is cancelled.
    DocumentRead readOpened(const ReadableFile& file, LoadProgress* progress);

protected:
    // `read` and `readOpened` as each reader does them; a std::exception they throw is answered as a failure in its
    // own words.
    virtual DocumentRead readStream(std::istream& stream, std::uint64_t size) = 0;
    virtual DocumentRead readFile(const ReadableFile& file, LoadProgress* progress);
};
