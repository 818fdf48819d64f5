#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "model/files/log/LogBlockInput.h"
#include "model/files/log/LogRecordStores.h"

class Log;

namespace ostrel::oslog {

// One read of one file. `remaining` counts the bytes not yet taken, for the log lines; it is not clamped. Once the
// names are read it is the size of the records, as the file was measured.
//
// The records are spread straight from the read blocks into the columns: the file's contents are copied once, into
// the memory the log keeps, and never held whole a second time.
class LogReadPass {
public:
    LogReadPass(LogBlockInput input, std::unique_ptr<RecordStore> store, std::int64_t remaining)
        : input_(std::move(input)), store_(std::move(store)), remaining_(remaining) {}

    // The log; none when the file is refused or its read failed (`failed`), with the reason put into `refusal` as the
    // user is to read it.
    std::unique_ptr<Log> run(std::string& refusal);

    // The read came to no log for another reason than what the file holds.
    bool failed() const { return failed_; }

private:
    // A count of zero: a log without signals. Its records, if any, are times alone, of which nothing is kept.
    std::unique_ptr<Log> logWithoutSignals();

    // Logs `line` and gives no log, with `reason` for the user.
    static std::unique_ptr<Log> refuse(std::string& refusal, const std::string& line, const std::string& reason);
    static std::unique_ptr<Log> refuse(std::string& refusal, const std::string& reason);
    // As `refuse`, for what is no fault of the file's: it could not be read, or not in the memory the studio may take.
    std::unique_ptr<Log> fail(std::string& refusal, const std::string& line, const std::string& reason);

    // The name of signal k of `count`, up to its zero byte; none, with the reason, when the header holds no such name:
    // the file ends first, the name is empty, it is not text, or it is implausibly long.
    std::optional<std::string> readName(std::size_t k, std::uint64_t count, std::string& refusal);

    // A name that stands where the records begin, as a header that names more signals than it declares leaves there;
    // empty when the records begin otherwise.
    std::string nameBeforeRecords(std::uint64_t recordBytes);

    // Room for every record the rest of the file can hold, a record cut short included, so that nothing grows while
    // reading. False, with a clear line, when that does not fit in the memory the studio may take now: better than
    // being killed half-way, by the system or by a memory limit. Records left in a mapped file take no room.
    bool reserveColumns(std::string& refusal);

    // False when a read error ended the records.
    bool readRecords(std::string& refusal);

    // Column 0 holds the times, column k + 1 the values of signal k.
    void storeRecords(const char* records, std::size_t count);

    // A record cut inside its values: the time and the values before the cut are kept.
    void storePartialRecord(const char* record, std::size_t available);

    // The times read, the cut record's included, are times the writer could have recorded. Asked only of a file whose
    // records do not come out whole or that has a name where they begin: for a cut file they do hold up, for records
    // read out of step with their header they almost never do.
    bool timesHoldUp() const;

    std::string unfitRecordsReason() const;

    std::string cutNote() const;

    // Every signal views the shared time column and its own value column, as far as its samples go.
    void attachColumns(Log& log) const;

    LogBlockInput input_;
    std::unique_ptr<RecordStore> store_;
    std::int64_t remaining_;
    std::size_t signalCount_ = 0;
    std::size_t recordSize_ = 0;
    std::size_t cutBytes_ = 0; // bytes after the last whole record: a record cut part-way
    std::string extraName_;    // a name where the records begin
    // The first name that is empty or not text, which a sound log may hold but a header out of step with its records
    // shows as well.
    struct OddName {
        std::size_t index;
        bool empty;
    };
    std::optional<OddName> oddName_;
    bool nameCut_ = false;              // the last name was cut off by the end of the file
    std::size_t capacity_ = 0;          // records the block has room for
    std::size_t stored_ = 0;            // whole records in the block
    std::size_t partialValues_ = 0;     // values of the record cut short after them
    std::optional<double> partialTime_; // the time of that record, when the cut left it whole
    bool failed_ = false;
};
} // namespace ostrel::oslog
