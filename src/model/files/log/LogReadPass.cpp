/*
 * Turns the bytes of a signal log into a Log in one forward pass: the count, the names, then the
 * records, which go to the store. The order of the steps in run matters: the names must be passed
 * before the input stands at the records, and the signal count gives the record size, from which
 * the room is reserved before anything is stored. Doubts about the header are only noted on the
 * way, in oddName_, extraName_ and cutBytes_. After the last record the times decide whether a
 * doubtful file is accepted or refused.
 */
#include "model/files/log/LogReadPass.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string_view>

#include "core/Logger.h"
#include "core/system/MemoryHeadroom.h"
#include "model/files/log/OslogChecks.h"
#include "model/files/log/OslogFormat.h"
#include "model/resources/Log.h"

namespace ostrel::oslog {

// Meant to be called once per pass: the counters and the input stay where the read ended and are
// not reset.
std::unique_ptr<Log> LogReadPass::run(std::string& refusal) {
    if (input_.fill(oslog::COUNT_SIZE) < oslog::COUNT_SIZE) {
        // remaining_ starts out without the eight bytes of the count, so adding them back gives
        // the size of the file: -3 stands for a file of 5 bytes.
        const std::int64_t size = remaining_ + std::int64_t{oslog::COUNT_SIZE};
        return refuse(refusal, "Failed to read the number of signals.",
                      size <= 0 ? std::string("the file is empty")
                                : "the file has only " + std::to_string(size) +
                                      " bytes, too few for the number of its signals");
    }
    const std::uint64_t count = oslog::decodeU64(input_.data());
    input_.consume(oslog::COUNT_SIZE);
    ostrel::log << ostrel::INFO << "Read number of signals. Bytes remaining: " << remaining_ << std::endl;
    if (count == 0) {
        return logWithoutSignals();
    }
    // Checked before the count sizes the signal list, so that a damaged header cannot ask for a
    // huge allocation. 64 signals pass, 65 are refused.
    if (count > oslog::MAX_SIGNALS) {
        return refuse(refusal,
                      "The log file declares " + std::to_string(count) + " signals; at most " +
                          std::to_string(oslog::MAX_SIGNALS) + " are allowed.",
                      "its header declares " + oslog::signalCount(count) + ", more than the " +
                          std::to_string(oslog::MAX_SIGNALS) + " a log can hold");
    }

    auto log = std::make_unique<Log>();
    log->signals.resize(count);
    for (std::size_t k = 0; k < count; ++k) {
        std::optional<std::string> name = readName(k, count, refusal);
        if (!name) {
            return nullptr;
        }
        log->signals[k].name = std::move(*name);
    }
    signalCount_ = log->signals.size();
    recordSize_ = oslog::recordSize(signalCount_);
    extraName_ = nameBeforeRecords(static_cast<std::uint64_t>(std::max<std::int64_t>(remaining_, 0)));
    if (!reserveColumns(refusal) || !readRecords(refusal)) {
        return nullptr;
    }
    // None of these signs condemns a file by itself: a sound log may be cut short, hold an odd
    // name, or have records whose first bytes look like text. The file is refused only when its
    // times are also not finite or run backwards. Without such a sign the times are not looked at
    // here.
    if ((cutBytes_ != 0 || !extraName_.empty() || oddName_) && !timesHoldUp()) {
        return refuse(refusal, unfitRecordsReason());
    }
    // Possible only after the records are read, since stored_ and partialValues_ set the length of
    // each column.
    attachColumns(*log);
    log->mappedFile = store_->mapping();
    log->updateTiming();
    if (cutBytes_ != 0 || nameCut_) {
        log->cutNote = cutNote();
        ostrel::log << ostrel::WARNING << log->cutNote << std::endl;
    }
    ostrel::log << ostrel::INFO << "Parsing complete. Final bytes remaining: " << remaining_ << std::endl;
    return log;
}

std::unique_ptr<Log> LogReadPass::logWithoutSignals() {
    // Without signals a record is its time alone, eight bytes, so the remainder is what reading
    // them all would leave: 20 bytes leave 4.
    remaining_ = std::max<std::int64_t>(remaining_, 0) % std::int64_t{oslog::FIELD_SIZE};
    ostrel::log << ostrel::INFO << "Reached EOF while reading time. Bytes remaining: " << remaining_ << std::endl;
    ostrel::log << ostrel::INFO << "Parsing complete. Final bytes remaining: " << remaining_ << std::endl;
    return std::make_unique<Log>();
}

// Returns a null log so that run can return the call directly; readName and reserveColumns use
// only its side effects.
std::unique_ptr<Log> LogReadPass::refuse(std::string& refusal, const std::string& line, const std::string& reason) {
    ostrel::log << ostrel::ERROR << line << std::endl;
    refusal = reason;
    return nullptr;
}

std::unique_ptr<Log> LogReadPass::refuse(std::string& refusal, const std::string& reason) {
    return refuse(refusal, "The log file is damaged: " + reason + ".", reason);
}

std::unique_ptr<Log> LogReadPass::fail(std::string& refusal, const std::string& line, const std::string& reason) {
    // The caller reads this after run to tell a failed read from a refused file.
    failed_ = true;
    return refuse(refusal, line, reason);
}

std::optional<std::string> LogReadPass::readName(std::size_t k, std::uint64_t count, std::string& refusal) {
    const std::string which = "signal " + std::to_string(k + 1) + " of its " + std::to_string(count);
    // One byte more than the longest name, so that a name of exactly the limit is still found
    // together with its zero byte.
    const std::size_t available = input_.fill(oslog::MAX_NAME_LENGTH + 1);
    const std::size_t scanned = std::min(available, oslog::MAX_NAME_LENGTH + 1);
    const auto* terminator = static_cast<const char*>(std::memchr(input_.data(), oslog::NAME_TERMINATOR, scanned));
    if (terminator == nullptr) {
        // The order of these cases matters. A full window without a zero byte is a name too long,
        // however the stream fared. A read error is ruled out next, or it would be taken for the
        // end of the file.
        if (available > oslog::MAX_NAME_LENGTH) {
            ostrel::log << ostrel::ERROR << "A signal name is longer than " << oslog::MAX_NAME_LENGTH << " bytes."
                        << std::endl;
            refuse(refusal, "Failed to read signal name.",
                   "the name of " + which + " is longer than " + std::to_string(oslog::MAX_NAME_LENGTH) + " bytes");
        } else if (input_.failed()) {
            fail(refusal, "Failed to read signal name.", "the file could not be read to the end of its header");
        } else if (available > 0 && k + 1 == count) {
            // The last name, cut off by the end of the file: taken as it is, for a log without samples.
            std::string name(input_.data(), available);
            input_.consume(available);
            // The missing zero byte is counted too: a tail of 3 bytes takes remaining_ from 3 to
            // -1. That is why the sizes worked out from it later are clamped to zero.
            remaining_ -= static_cast<std::int64_t>(available) + 1;
            nameCut_ = true;
            return name;
        } else {
            // A header cut short: the records, if any were written, are gone with it.
            refuse(refusal, "Failed to read signal name.",
                   std::string(available == 0 ? "the file ends before the name of "
                                              : "the file ends inside the name of ") +
                       which);
        }
        return std::nullopt;
    }
    const auto length = static_cast<std::size_t>(terminator - input_.data());
    std::string name(input_.data(), length);
    // Only the first odd name is kept, and unfitRecordsReason reports that one.
    if (!oslog::isSignalName(name) && !oddName_) {
        // A name may be empty, or other than text, and the log still sound; the records decide (see run).
        oddName_ = OddName{k, name.empty()};
    }
    input_.consume(length + 1);
    remaining_ -= static_cast<std::int64_t>(length) + 1;
    return name;
}

// Only looks ahead: nothing is consumed, so the same bytes are still read as the start of the
// first record, and a name found here is no more than a doubt for run to settle.
std::string LogReadPass::nameBeforeRecords(std::uint64_t recordBytes) {
    const std::size_t wanted =
        static_cast<std::size_t>(std::min<std::uint64_t>(recordBytes, oslog::MAX_NAME_LENGTH + 1));
    // fill may hold far more than it was asked for; the cut to `wanted` keeps the search within
    // the length of one name.
    const std::size_t available = std::min(input_.fill(wanted), wanted);
    const std::size_t length = oslog::nameAtStart(std::string_view(input_.data(), available));
    return std::string(input_.data(), length);
}

bool LogReadPass::reserveColumns(std::string& refusal) {
    // The extra record is room for one cut short. With 2 signals a record takes 24 bytes, so 100
    // bytes hold 4 whole records and the capacity is 5.
    capacity_ = static_cast<std::size_t>(std::max<std::int64_t>(remaining_, 0)) / recordSize_ + 1;
    const std::uint64_t needed = store_->bytesFor(signalCount_ + 1, capacity_);
    const MemoryHeadroom room = MemoryHeadroom::now();
    // Records left in a mapped file need 0 bytes and pass unchecked, as does a read for which no
    // bound is known.
    if (const std::optional<std::uint64_t> least = room.least(); needed > 0 && least && needed > *least) {
        const std::string tooLarge = "it needs " + memoryText(needed) + " of memory and the studio may take only " +
                                     memoryText(*least) + " now (bounded by " + room.limitedBy() + ")";
        fail(refusal, "The log file is too large to open: " + tooLarge + ".", "it is too large to open: " + tooLarge);
        return false;
    }
    // The input stands at the first record now, which is the start that a mapped store keeps for
    // its columns.
    store_->reserve(signalCount_ + 1, capacity_, input_.data());
    return true;
}

// Each round takes the whole records at hand. From a stream, a record split between two blocks
// stays in the input until the next fill completes it. From memory, the first round sees
// everything and the next one only the tail.
bool LogReadPass::readRecords(std::string& refusal) {
    for (;;) {
        const std::size_t available = input_.fill(recordSize_);
        const std::size_t whole = available / recordSize_;
        if (whole > 0) {
            // Keeps the store from being written past its room: with a capacity of 5 and 4 records
            // stored, a block of 3 gives up only its first. cutBytes_ stays 0, so the log is not
            // reported as cut short.
            if (stored_ + whole > capacity_) {
                // The file grew after it was measured (still being recorded): the log is what it held then.
                storeRecords(input_.data(), capacity_ - stored_);
                ostrel::log << ostrel::WARNING
                            << "The log file grew while it was read; the records added since are left out."
                            << std::endl;
                return true;
            }
            storeRecords(input_.data(), whole);
            input_.consume(whole * recordSize_);
            remaining_ -= static_cast<std::int64_t>(whole * recordSize_);
            continue;
        }
        // Less than one record is left: the stream ended or failed inside it.
        cutBytes_ = available;
        // Fewer than eight bytes do not even hold a time. They stay counted in remaining_, and
        // cutBytes_ still marks the file as cut.
        if (available >= oslog::FIELD_SIZE) {
            storePartialRecord(input_.data(), available);
            input_.consume(available);
        }
        // A failed stream stops inside a record just as a cut file does; without this test a read
        // error would pass for a log cut short.
        if (input_.failed()) {
            fail(refusal, "Error reading time from log file.", "the file could not be read to its end");
            return false;
        }
        ostrel::log << ostrel::INFO << "Reached EOF while reading time. Bytes remaining: " << remaining_ << std::endl;
        return true;
    }
}

void LogReadPass::storeRecords(const char* records, std::size_t count) {
    store_->store(records, stored_, count);
    stored_ += count;
}

void LogReadPass::storePartialRecord(const char* record, std::size_t available) {
    remaining_ -= static_cast<std::int64_t>(oslog::FIELD_SIZE);
    partialTime_ = oslog::decodeDouble(record);
    // The time takes the first field: 20 bytes of a 24-byte record give 20 / 8 - 1 = 1 value. With
    // 8 to 15 bytes there is no value, nothing is stored, and only partialTime_ is kept for the
    // check of the times.
    const std::size_t values = std::min(available / oslog::FIELD_SIZE - 1, signalCount_);
    if (values > 0 && stored_ < capacity_) {
        // stored_ is not raised for this record: it lies just behind the whole ones, and
        // partialValues_ tells how much of it counts.
        store_->storePartial(record, stored_, values + 1);
        partialValues_ = values;
    }
    remaining_ -= static_cast<std::int64_t>(oslog::FIELD_SIZE * values);
    ostrel::log << ostrel::ERROR << "Error reading signal value from log file." << std::endl;
}

bool LogReadPass::timesHoldUp() const {
    const LogColumn times = store_->column(0, stored_);
    if (!oslog::timesHoldUp(times)) {
        return false;
    }
    // The cut record's time is not in the column viewed above, so it is compared here. It may
    // equal the last whole record's time but not precede it; with no whole record it need only be
    // finite.
    return !partialTime_ || (std::isfinite(*partialTime_) && (stored_ == 0 || *partialTime_ >= times[stored_ - 1]));
}

std::string LogReadPass::unfitRecordsReason() const {
    const std::string declared = "its header declares " + oslog::signalCount(signalCount_);
    // With 3 signals declared and the name at index 2 odd, the text says that the header declares
    // 3 signals but names only 2.
    if (oddName_ && oddName_->index + 1 == signalCount_) {
        // The last name missing is what a header that declares one signal more than it names looks like: the
        // first bytes of the records stand where that name should be.
        return declared + " but names " +
               (signalCount_ == 1 ? std::string("none") : "only " + std::to_string(signalCount_ - 1));
    }
    if (oddName_) {
        const std::string which =
            "signal " + std::to_string(oddName_->index + 1) + " of its " + std::to_string(signalCount_);
        return (oddName_->empty ? which + " has no name" : "the name of " + which + " is not text") +
               ", and its records do not fit its header";
    }
    if (!extraName_.empty()) {
        return declared + " but names more: \"" + extraName_ + "\" follows the last of them";
    }
    // Reached only when cutBytes_ alone raised the doubt, so the records are indeed not a whole
    // number.
    return "its records do not fit its header of " + oslog::signalCount(signalCount_) +
           ": they are not a whole number of " + std::to_string(recordSize_) +
           "-byte records, and the times read at that size do not run in order";
}

std::string LogReadPass::cutNote() const {
    if (nameCut_) {
        return "This log was cut short: its file ends inside the name of its last signal, so it holds no samples.";
    }
    const std::string cut = "This log was cut short: its file ends part-way through ";
    if (stored_ == 0 && partialValues_ == 0) {
        return cut + "its first record, so it holds no samples.";
    }
    const std::string record = "record " + std::to_string(stored_ + 1);
    std::string note = cut + record + ". It shows the " + std::to_string(stored_) +
                       (stored_ == 1 ? " whole record" : " whole records") + " before it";
    // A cut record lacks at least one value, so signalCount_ is 2 or more here and the plural
    // fits. With 4 whole records and 1 value of 3, the note ends in "and the first of the 3 values
    // of record 5."
    if (partialValues_ > 0) {
        note += " and the first " + (partialValues_ == 1 ? std::string() : std::to_string(partialValues_) + " ") +
                "of the " + std::to_string(signalCount_) + " values of " + record;
    }
    return note + ".";
}

// Signals may differ by one sample. With 4 whole records and 1 value of the cut one, the time
// column is viewed over 5 entries, signal 0 gets 5 samples and the others 4, each with as many
// times as values.
void LogReadPass::attachColumns(Log& log) const {
    const LogColumn times = store_->column(0, stored_ + (partialValues_ > 0 ? 1 : 0));
    for (std::size_t k = 0; k < signalCount_; ++k) {
        const std::size_t samples = stored_ + (k < partialValues_ ? 1 : 0);
        log.signals[k].times = times.first(samples);
        log.signals[k].values = store_->column(k + 1, samples);
    }
}
} // namespace ostrel::oslog
