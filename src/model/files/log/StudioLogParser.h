#pragma once

#include "model/files/ResourceParser.h"

// Reader of signal log files (extension oslog, layout in OslogFormat.h) into a `Log`.
//
// Given the opened file (`readOpened`), it maps the file into memory where it can (see core/LeasedMapping) and reads
// the samples where they lie: the time column that every signal views and each signal's value column are views of one
// field of every record, a record apart, and the log costs no memory of its own however large. The log's
// `mappedFile` is then that mapping: should another program change the file, the log keeps the file as it was opened
// or its numbers are lost, and whoever shows it is told. Where the file cannot be so mapped (it is still being written,
// it is not the user's to lease, or its file system lets files change behind the system's back: FUSE, network and
// shared folders), and for a stream (`read`), the file is read in large blocks and spread into columns reserved once
// from the file's size, about the file's own size in memory, and only where that fits in the memory the studio may
// take. Only a regular file is read: the opened file is one (see ReadableFile), never waited on.
//
// A file whose header does not fit its records gives no log, and the reason as the user is to read it: a signal count
// of zero or above 64, a header cut short, a name that is empty or not text (the last one so when the header declares
// one signal more than it names), a name where the records should begin (it names more than it declares), or records
// that are not a whole number of the header's record size and whose times do not run in order. A file that ends
// part-way through a record (a recording cut off) still gives what was read before the cut, with a note on the log
// that says so. A file too large for the memory the studio may take, a read error, or a mapped file changed while it
// was read and not kept, gives no log either. Every refusal is logged at ERROR as well, and given in the answer's
// reason; a file that was not opened is answered as unopened, with the opening's reason. Nothing is ever thrown. The
// size argument is not used: the reader measures the stream itself.
class StudioLogParser : public ResourceParser {
public:
    ~StudioLogParser() override = default;
    bool readsOpenedFiles() const override { return true; }

protected:
    DocumentRead readStream(std::istream& stream, std::uint64_t size) override;
    DocumentRead readFile(const ReadableFile& file, LoadProgress* progress) override;
};
