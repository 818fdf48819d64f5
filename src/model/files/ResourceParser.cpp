#include "model/files/ResourceParser.h"

#include <exception>

#include "core/SystemErrorText.h"

namespace {

// Runs a read, answering an error it throws as a failure: the caller hears no in one way. What is no error (the
// cancellation a stream counting the load's progress throws) goes on to whoever cancelled the load.
template <typename Read> DocumentRead guarded(Read&& read) {
    try {
        return read();
    } catch (const std::exception& error) {
        return DocumentRead::failure(ostrel::system_error_text::textOf(error));
    }
}

} // namespace

DocumentRead ResourceParser::read(std::istream& stream, std::uint64_t size) {
    return guarded([&] { return readStream(stream, size); });
}

DocumentRead ResourceParser::readOpened(const ReadableFile& file, LoadProgress* progress) {
    return guarded([&] { return readFile(file, progress); });
}

DocumentRead ResourceParser::readFile(const ReadableFile& /*file*/, LoadProgress* /*progress*/) {
    return DocumentRead::failure("this reader is given a stream, not an opened file");
}
