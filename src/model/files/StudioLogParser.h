#pragma once

#include "model/files/ResourceParser.h"

// Reader of signal log files (extension oslog, layout in OslogFormat.h) into a `Log`.
//
// Given the file's path (`readPath`), it maps the file into memory where it can (see LeasedMapping) and reads the
// samples where they lie: the time column that every signal views and each signal's value column are views of one
// field of every record, a record apart, and the log costs no memory of its own however large. What the log shows
// stays the file as it was opened, should the file change or go. Where the file cannot be so mapped (it is still being
// written, it is not the user's to lease, or its file system has no leases), and for a stream (`read`), the file is
// read in large blocks and spread into columns reserved once from the file's size, about the file's own size in
// memory. Only a regular file is read: anything else is refused at once, without waiting for it (a pipe with no
// writer).
//
// A file whose header does not fit its records gives no log, and the reason as the user is to read it: a signal count
// of zero or above 64, a header cut short, a name that is empty or not text (the last one so when the header declares
// one signal more than it names), a name where the records should begin (it names more than it declares), or records
// that are not a whole number of the header's record size and whose times do not run in order. A file that ends
// part-way through a record (a recording cut off) still gives what was read before the cut, with a note on the log
// that says so. A file too large for this machine's memory, or a read error, gives no log either. Every refusal is
// logged at ERROR as well; nothing is ever thrown to the caller. The size argument is not used: the reader measures the
// stream itself.
class StudioLogParser : public ResourceParser {
public:
    ~StudioLogParser() override = default;
    std::unique_ptr<Resource> parse(std::istream& stream, std::uint64_t size) override;
    std::unique_ptr<Resource> read(std::istream& stream, std::uint64_t size, std::string& refusal) override;
    bool readsByPath() const override { return true; }
    std::unique_ptr<Resource> readPath(const std::string& path, std::string& refusal, LoadProgress* progress) override;
};
