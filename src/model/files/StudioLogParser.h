#pragma once

#include "model/files/ResourceParser.h"

// Reader of signal log files (extension oslog, layout in OslogFormat.h) into a `Log`.
//
// The whole file is read in large blocks and spread into columns reserved once from the file's size: one time column
// that every signal views and one value column per signal (see `Log`), about the file's own size in memory. A file
// that ends inside a record keeps what was read before the cut. A damaged file (too short for the signal count, more
// than 64 signals, a name cut off or implausibly long, a read error) gives no result and an ERROR line; nothing is
// ever thrown to the caller. The size argument is not used: the reader measures the stream itself.
class StudioLogParser : public ResourceParser {
public:
    ~StudioLogParser() override = default;
    std::unique_ptr<Resource> parse(std::ifstream& stream, std::uint64_t size) override;
};
