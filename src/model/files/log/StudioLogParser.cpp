#include "model/files/log/StudioLogParser.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>
#include <optional>
#include <streambuf>
#include <string>
#include <string_view>
#include <system_error>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include "core/LoadProgress.h"
#include "core/Logger.h"
#include "core/files/ReadableFile.h"
#include "core/system/LeasedMapping.h"
#include "core/system/MemoryHeadroom.h"
#include "core/system/SystemErrorText.h"
#include "core/system/UsableProcessors.h"
#include "model/files/log/OslogChecks.h"
#include "model/files/log/OslogFormat.h"
#include "model/resources/Log.h"

namespace oslog = ostrel::oslog;

namespace {

// Small enough that a block stays in cache while its records are spread into the columns.
constexpr std::size_t BLOCK_SIZE = 256 * 1024;
// Columns start on a cache line of their own.
constexpr std::size_t COLUMN_ALIGNMENT = 64;

// Memory for the columns of one log, reserved once from the file's size: `columns` columns of `capacity` numbers
// each, in one block. Filled once, then only read through views that share it.
class ColumnBlock {
public:
    ColumnBlock(std::size_t columns, std::size_t capacity) {
        constexpr std::size_t perLine = COLUMN_ALIGNMENT / sizeof(double);
        stride_ = (capacity + perLine - 1) / perLine * perLine;
        bytes_ = std::max<std::size_t>(columns * stride_ * sizeof(double), COLUMN_ALIGNMENT);
        base_ = static_cast<double*>(allocate(bytes_));
    }
    ~ColumnBlock() { release(base_, bytes_); }
    ColumnBlock(const ColumnBlock&) = delete;
    ColumnBlock& operator=(const ColumnBlock&) = delete;

    double* column(std::size_t index) { return base_ + index * stride_; }

private:
    // Mapped straight from the kernel and backed by huge pages where it allows (a hint; nothing depends on it being
    // taken), so that the reader's writes fault the memory in 2 MiB at a time: hundreds of megabytes of samples in
    // 4 KiB page faults would cost more than the reading. Not filled ahead of the writes (MADV_POPULATE_WRITE): that
    // call holds the process's address-space lock until the whole block is filled, seconds for a large log, and every
    // other thread that maps memory meanwhile (the window as it paints, a heap that grows) waits for it, while the
    // read's progress stands still. A fault holds it, if at all, for its own page only.
    static void* allocate(std::size_t bytes) {
        void* memory = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (memory == MAP_FAILED) {
            throw std::bad_alloc();
        }
        madvise(memory, bytes, MADV_HUGEPAGE);
        return memory;
    }
    static void release(void* memory, std::size_t bytes) { munmap(memory, bytes); }

    double* base_ = nullptr;
    std::size_t bytes_ = 0;
    std::size_t stride_ = 0;
};

// Where a read keeps the records: copied into columns of their own (a file read through a stream), or left where they
// lie in a mapped file, each column then a view of one field of every record.
class RecordStore {
public:
    virtual ~RecordStore() = default;
    // Room for `capacity` records of `fields` numbers each (the time and the values), which start at `start` in what
    // the read hands out.
    virtual void reserve(std::size_t fields, std::size_t capacity, const char* start) = 0;
    // `count` whole records read at `records`, the store's records `first` on.
    virtual void store(const char* records, std::size_t first, std::size_t count) = 0;
    // The first `fields` numbers of record `at`, which the file cuts short after them.
    virtual void storePartial(const char* record, std::size_t at, std::size_t fields) = 0;
    // Field k of the first `count` records (field 0 the times).
    virtual LogColumn column(std::size_t k, std::size_t count) const = 0;
    // The memory `reserve` takes for that room.
    virtual std::uint64_t bytesFor(std::size_t fields, std::size_t capacity) const = 0;
    // The mapped file the columns view; none when they are the log's own.
    virtual std::shared_ptr<const LeasedMapping> mapping() const { return nullptr; }
};

// The records spread into one column block, every number taken bit for bit.
class CopiedRecords : public RecordStore {
public:
    void reserve(std::size_t fields, std::size_t capacity, const char*) override {
        block_ = std::make_shared<ColumnBlock>(fields, capacity);
        fields_ = fields;
    }
    void store(const char* records, std::size_t first, std::size_t count) override {
        const std::size_t recordSize = oslog::FIELD_SIZE * fields_;
        for (std::size_t k = 0; k < fields_; ++k) {
            double* column = block_->column(k) + first;
            const char* field = records + oslog::FIELD_SIZE * k;
            for (std::size_t r = 0; r < count; ++r, field += recordSize) {
                column[r] = oslog::decodeDouble(field);
            }
        }
    }
    void storePartial(const char* record, std::size_t at, std::size_t fields) override {
        for (std::size_t k = 0; k < fields; ++k) {
            block_->column(k)[at] = oslog::decodeDouble(record + oslog::FIELD_SIZE * k);
        }
    }
    LogColumn column(std::size_t k, std::size_t count) const override {
        return LogColumn(std::shared_ptr<const double>(block_, block_->column(k)), count);
    }
    std::uint64_t bytesFor(std::size_t fields, std::size_t capacity) const override {
        return std::uint64_t{oslog::FIELD_SIZE} * fields * capacity;
    }

private:
    std::shared_ptr<ColumnBlock> block_;
    std::size_t fields_ = 0;
};

// The records left in the mapped file: nothing is copied, each column views one field of every record, a record's
// size apart. The numbers are the machine's own (little-endian) as they lie.
class MappedRecords : public RecordStore {
public:
    explicit MappedRecords(std::shared_ptr<const LeasedMapping> mapping) : mapping_(std::move(mapping)) {}

    void reserve(std::size_t fields, std::size_t, const char* start) override {
        recordSize_ = oslog::FIELD_SIZE * fields;
        start_ = reinterpret_cast<const unsigned char*>(start);
    }
    void store(const char*, std::size_t, std::size_t) override {}
    void storePartial(const char*, std::size_t, std::size_t) override {}
    LogColumn column(std::size_t k, std::size_t count) const override {
        return LogColumn(mapping_, start_ + oslog::FIELD_SIZE * k, count, recordSize_);
    }
    std::uint64_t bytesFor(std::size_t, std::size_t) const override { return 0; }
    std::shared_ptr<const LeasedMapping> mapping() const override { return mapping_; }

private:
    std::shared_ptr<const LeasedMapping> mapping_;
    const unsigned char* start_ = nullptr;
    std::size_t recordSize_ = 0;
};

// Reads a stream in large blocks and hands out what it holds; or hands out bytes already in memory (a mapped file),
// all of them at once.
class BlockInput {
public:
    explicit BlockInput(std::istream& in) : in_(&in), buffer_(BLOCK_SIZE) {}
    BlockInput(const unsigned char* bytes, std::size_t size)
        : memory_(reinterpret_cast<const char*>(bytes)), end_(size), ended_(true) {}

    // Makes at least `wanted` bytes available unless the stream ends or fails first; gives how many are.
    std::size_t fill(std::size_t wanted) {
        if (available() >= wanted || ended_ || failed_) {
            return available();
        }
        std::memmove(buffer_.data(), buffer_.data() + begin_, available());
        end_ -= begin_;
        begin_ = 0;
        if (buffer_.size() < wanted) {
            buffer_.resize(wanted);
        }
        while (end_ < wanted && !ended_ && !failed_) {
            in_->read(buffer_.data() + end_, static_cast<std::streamsize>(buffer_.size() - end_));
            end_ += static_cast<std::size_t>(in_->gcount());
            if (in_->bad() || (in_->fail() && !in_->eof())) {
                failed_ = true;
            } else if (in_->eof()) {
                ended_ = true;
            }
        }
        return available();
    }

    std::size_t available() const { return end_ - begin_; }
    const char* data() const { return (memory_ != nullptr ? memory_ : buffer_.data()) + begin_; }
    void consume(std::size_t count) { begin_ += count; }
    // The stream failed for another reason than its end.
    bool failed() const { return failed_; }

private:
    std::istream* in_ = nullptr;
    const char* memory_ = nullptr;
    std::vector<char> buffer_;
    std::size_t begin_ = 0;
    std::size_t end_ = 0;
    bool ended_ = false;
    bool failed_ = false;
};

// One read of one file. `remaining` counts the bytes not yet taken, for the log lines; it is not clamped. Once the
// names are read it is the size of the records, as the file was measured.
//
// The records are spread straight from the read blocks into the columns: the file's contents are copied once, into
// the memory the log keeps, and never held whole a second time.
class LogReadPass {
public:
    LogReadPass(BlockInput input, std::unique_ptr<RecordStore> store, std::int64_t remaining)
        : input_(std::move(input)), store_(std::move(store)), remaining_(remaining) {}

    // The log; none when the file is refused or its read failed (`failed`), with the reason put into `refusal` as the
    // user is to read it.
    std::unique_ptr<Log> run(std::string& refusal) {
        if (input_.fill(oslog::COUNT_SIZE) < oslog::COUNT_SIZE) {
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
        if ((cutBytes_ != 0 || !extraName_.empty() || oddName_) && !timesHoldUp()) {
            return refuse(refusal, unfitRecordsReason());
        }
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

    // The read came to no log for another reason than what the file holds.
    bool failed() const { return failed_; }

private:
    // A count of zero: a log without signals. Its records, if any, are times alone, of which nothing is kept.
    std::unique_ptr<Log> logWithoutSignals() {
        remaining_ = std::max<std::int64_t>(remaining_, 0) % std::int64_t{oslog::FIELD_SIZE};
        ostrel::log << ostrel::INFO << "Reached EOF while reading time. Bytes remaining: " << remaining_ << std::endl;
        ostrel::log << ostrel::INFO << "Parsing complete. Final bytes remaining: " << remaining_ << std::endl;
        return std::make_unique<Log>();
    }

    // Logs `line` and gives no log, with `reason` for the user.
    static std::unique_ptr<Log> refuse(std::string& refusal, const std::string& line, const std::string& reason) {
        ostrel::log << ostrel::ERROR << line << std::endl;
        refusal = reason;
        return nullptr;
    }
    static std::unique_ptr<Log> refuse(std::string& refusal, const std::string& reason) {
        return refuse(refusal, "The log file is damaged: " + reason + ".", reason);
    }
    // As `refuse`, for what is no fault of the file's: it could not be read, or not in the memory the studio may take.
    std::unique_ptr<Log> fail(std::string& refusal, const std::string& line, const std::string& reason) {
        failed_ = true;
        return refuse(refusal, line, reason);
    }

    // The name of signal k of `count`, up to its zero byte; none, with the reason, when the header holds no such name:
    // the file ends first, the name is empty, it is not text, or it is implausibly long.
    std::optional<std::string> readName(std::size_t k, std::uint64_t count, std::string& refusal) {
        const std::string which = "signal " + std::to_string(k + 1) + " of its " + std::to_string(count);
        const std::size_t available = input_.fill(oslog::MAX_NAME_LENGTH + 1);
        const std::size_t scanned = std::min(available, oslog::MAX_NAME_LENGTH + 1);
        const auto* terminator = static_cast<const char*>(std::memchr(input_.data(), oslog::NAME_TERMINATOR, scanned));
        if (terminator == nullptr) {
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
        if (!oslog::isSignalName(name) && !oddName_) {
            // A name may be empty, or other than text, and the log still sound; the records decide (see run).
            oddName_ = OddName{k, name.empty()};
        }
        input_.consume(length + 1);
        remaining_ -= static_cast<std::int64_t>(length) + 1;
        return name;
    }

    // A name that stands where the records begin, as a header that names more signals than it declares leaves there;
    // empty when the records begin otherwise.
    std::string nameBeforeRecords(std::uint64_t recordBytes) {
        const std::size_t wanted =
            static_cast<std::size_t>(std::min<std::uint64_t>(recordBytes, oslog::MAX_NAME_LENGTH + 1));
        const std::size_t available = std::min(input_.fill(wanted), wanted);
        const std::size_t length = oslog::nameAtStart(std::string_view(input_.data(), available));
        return std::string(input_.data(), length);
    }

    // Room for every record the rest of the file can hold, a record cut short included, so that nothing grows while
    // reading. False, with a clear line, when that does not fit in the memory the studio may take now: better than
    // being killed half-way, by the system or by a memory limit. Records left in a mapped file take no room.
    bool reserveColumns(std::string& refusal) {
        capacity_ = static_cast<std::size_t>(std::max<std::int64_t>(remaining_, 0)) / recordSize_ + 1;
        const std::uint64_t needed = store_->bytesFor(signalCount_ + 1, capacity_);
        const MemoryHeadroom room = MemoryHeadroom::now();
        if (const std::optional<std::uint64_t> least = room.least(); needed > 0 && least && needed > *least) {
            const std::string tooLarge = "it needs " + memoryText(needed) + " of memory and the studio may take only " +
                                         memoryText(*least) + " now (bounded by " + room.limitedBy() + ")";
            fail(refusal, "The log file is too large to open: " + tooLarge + ".",
                 "it is too large to open: " + tooLarge);
            return false;
        }
        store_->reserve(signalCount_ + 1, capacity_, input_.data());
        return true;
    }

    // False when a read error ended the records.
    bool readRecords(std::string& refusal) {
        for (;;) {
            const std::size_t available = input_.fill(recordSize_);
            const std::size_t whole = available / recordSize_;
            if (whole > 0) {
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
            if (available >= oslog::FIELD_SIZE) {
                storePartialRecord(input_.data(), available);
                input_.consume(available);
            }
            if (input_.failed()) {
                fail(refusal, "Error reading time from log file.", "the file could not be read to its end");
                return false;
            }
            ostrel::log << ostrel::INFO << "Reached EOF while reading time. Bytes remaining: " << remaining_
                        << std::endl;
            return true;
        }
    }

    // Column 0 holds the times, column k + 1 the values of signal k.
    void storeRecords(const char* records, std::size_t count) {
        store_->store(records, stored_, count);
        stored_ += count;
    }

    // A record cut inside its values: the time and the values before the cut are kept.
    void storePartialRecord(const char* record, std::size_t available) {
        remaining_ -= static_cast<std::int64_t>(oslog::FIELD_SIZE);
        partialTime_ = oslog::decodeDouble(record);
        const std::size_t values = std::min(available / oslog::FIELD_SIZE - 1, signalCount_);
        if (values > 0 && stored_ < capacity_) {
            store_->storePartial(record, stored_, values + 1);
            partialValues_ = values;
        }
        remaining_ -= static_cast<std::int64_t>(oslog::FIELD_SIZE * values);
        ostrel::log << ostrel::ERROR << "Error reading signal value from log file." << std::endl;
    }

    // The times read, the cut record's included, are times the writer could have recorded. Asked only of a file whose
    // records do not come out whole or that has a name where they begin: for a cut file they do hold up, for records
    // read out of step with their header they almost never do.
    bool timesHoldUp() const {
        const LogColumn times = store_->column(0, stored_);
        if (!oslog::timesHoldUp(times)) {
            return false;
        }
        return !partialTime_ || (std::isfinite(*partialTime_) && (stored_ == 0 || *partialTime_ >= times[stored_ - 1]));
    }

    std::string unfitRecordsReason() const {
        const std::string declared = "its header declares " + oslog::signalCount(signalCount_);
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
        return "its records do not fit its header of " + oslog::signalCount(signalCount_) +
               ": they are not a whole number of " + std::to_string(recordSize_) +
               "-byte records, and the times read at that size do not run in order";
    }

    std::string cutNote() const {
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
        if (partialValues_ > 0) {
            note += " and the first " + (partialValues_ == 1 ? std::string() : std::to_string(partialValues_) + " ") +
                    "of the " + std::to_string(signalCount_) + " values of " + record;
        }
        return note + ".";
    }

    // Every signal views the shared time column and its own value column, as far as its samples go.
    void attachColumns(Log& log) const {
        const LogColumn times = store_->column(0, stored_ + (partialValues_ > 0 ? 1 : 0));
        for (std::size_t k = 0; k < signalCount_; ++k) {
            const std::size_t samples = stored_ + (k < partialValues_ ? 1 : 0);
            log.signals[k].times = times.first(samples);
            log.signals[k].values = store_->column(k + 1, samples);
        }
    }

    BlockInput input_;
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

} // namespace

namespace {

// Whether a read that gave no log refused the file (not a log, or a damaged one) or failed to read it.
enum class ReadVerdict { Refused, Failed };

// Runs a read: a file that is not a log is refused, in the log's own words; an error under the read (no memory, the
// file not read to its end) fails it, in words for the user. Nothing is thrown to the caller.
template <typename Read> DocumentRead guarded(Read&& read) {
    std::string refusal;
    ReadVerdict verdict = ReadVerdict::Refused;
    try {
        if (std::unique_ptr<Resource> log = read(refusal, verdict)) {
            return log;
        }
        return verdict == ReadVerdict::Failed ? DocumentRead::failure(std::move(refusal))
                                              : DocumentRead::refusal(std::move(refusal));
    } catch (const std::bad_alloc&) {
        ostrel::log << ostrel::ERROR << "Not enough memory to read the log file." << std::endl;
        refusal = "there is not enough memory to read it";
    } catch (const std::exception& error) {
        ostrel::log << ostrel::ERROR << "Error reading the log file: " << ostrel::system_error_text::textOf(error)
                    << std::endl;
        refusal = std::string("it could not be read: ") + ostrel::system_error_text::textOf(error);
    } catch (...) {
        ostrel::log << ostrel::ERROR << "Error reading the log file." << std::endl;
        refusal = "it could not be read";
    }
    return DocumentRead::failure(std::move(refusal));
}

// A stream buffer on an open file, read a step at a time, that reports how far it has got; a cancelled load reads as
// the end of the file (the caller sees the cancellation and wants nothing read).
class DescriptorReadBuffer : public std::streambuf {
public:
    DescriptorReadBuffer(int fd, std::uint64_t size, LoadProgress* progress)
        : fd_(fd), size_(size), progress_(progress), buffer_(std::size_t{1} << 20) {}

protected:
    int_type underflow() override {
        if (gptr() < egptr()) {
            return traits_type::to_int_type(*gptr());
        }
        if (progress_ != nullptr && progress_->isCancelled()) {
            return traits_type::eof();
        }
        ssize_t got;
        do {
            got = ::read(fd_, buffer_.data(), buffer_.size());
        } while (got < 0 && errno == EINTR);
        if (got < 0) {
            throw std::system_error(errno, std::generic_category(), "reading the file");
        }
        if (got == 0) {
            return traits_type::eof();
        }
        read_ += static_cast<std::uint64_t>(got);
        if (progress_ != nullptr) {
            progress_->reportRead(read_, size_);
        }
        setg(buffer_.data(), buffer_.data(), buffer_.data() + got);
        return traits_type::to_int_type(*gptr());
    }

private:
    int fd_;
    std::uint64_t size_;
    LoadProgress* progress_;
    std::vector<char> buffer_;
    std::uint64_t read_ = 0;
};

// Bytes mapped between two reports of the progress, and looks whether the load is still wanted; brought in under one
// hold of the pages, which another program cutting the file waits for at most, per thread, before the studio lets go
// (from the page cache a few milliseconds, from a disk a fraction of a second; smaller steps cost the open more).
constexpr std::size_t STEP_BYTES = std::size_t{32} << 20;

// Brings one step of the mapped file's pages into the mapping, reading from the disk what the page cache does not hold.
void bringInStep(const unsigned char* at, std::size_t length) {
    auto* from = const_cast<unsigned char*>(at);
#if defined(MADV_POPULATE_READ)
    if (::madvise(from, length, MADV_POPULATE_READ) == 0) {
        return;
    }
#endif
    const auto page = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
    volatile unsigned char sum = 0;
    for (std::size_t offset = 0; offset < length; offset += page) {
        sum = sum + from[offset];
    }
}

// The processors this process may run on, at most four: the threads that bring a file in.
unsigned bringInThreads() {
    return std::min(usableProcessors(), 4u);
}

// How a bring-in ended.
enum class BringIn { Done, Cancelled, Lost };

// Brings the mapped file's pages into the mapping, so that the work on the samples that follows finds them all there.
// A step at a time, so that the process's other threads that map memory (the window, as it paints) never wait long for
// it, and on a few threads, each taking the next step in turn: mapping the pages of a file the page cache holds is work
// for the processor, not a wait for the disk. Each step holds the pages: once another program is let change the file
// and the bytes are given up, no step reaches what replaces them.
BringIn bringIn(const LeasedMapping& mapping, LoadProgress* progress) {
    const std::size_t size = mapping.size();
    const std::size_t steps = (size + STEP_BYTES - 1) / STEP_BYTES;
    std::atomic<std::size_t> next{0};
    std::atomic<std::size_t> brought{0};
    std::atomic<bool> cancelled{false};
    std::atomic<bool> lost{false};
    const auto work = [&] {
        for (std::size_t step = next++; step < steps && !cancelled && !lost; step = next++) {
            if (progress != nullptr && progress->isCancelled()) {
                cancelled = true;
                return;
            }
            const std::size_t from = step * STEP_BYTES;
            const std::size_t length = std::min(STEP_BYTES, size - from);
            {
                const LeasedMapping::Hold held = mapping.hold();
                if (!held) {
                    lost = true;
                    return;
                }
                bringInStep(mapping.data() + from, length);
            }
            const std::size_t done = brought += length;
            if (progress != nullptr) {
                progress->reportRead(done, size);
            }
        }
    };
    std::vector<std::thread> helpers;
    for (unsigned i = 1; i < bringInThreads() && i < steps; ++i) {
        try {
            helpers.emplace_back(work);
        } catch (const std::system_error&) {
            break; // this thread brings in the rest
        }
    }
    work();
    for (std::thread& helper : helpers) {
        helper.join();
    }
    return lost ? BringIn::Lost : cancelled ? BringIn::Cancelled : BringIn::Done;
}

} // namespace

namespace {

// The records read where they lie in the mapped file. A file that another program changed while it was read, and that
// could not be kept, gives no log: the read stops where it was let go, and what was read of it is not what it held.
std::unique_ptr<Resource> readMapped(const std::shared_ptr<LeasedMapping>& mapping, std::int64_t remaining,
                                     std::string& refusal, ReadVerdict& verdict, LoadProgress* progress) {
    const auto changed = [&]() -> std::unique_ptr<Resource> {
        ostrel::log << ostrel::ERROR << "The log file changed while it was read: " << mapping->lossReason() << "."
                    << std::endl;
        refusal = "another program opened it for writing while it was read, the studio let go of it, and " +
                  mapping->lossReason() + "; open it again to read what it holds now";
        verdict = ReadVerdict::Failed;
        return nullptr;
    };
    switch (bringIn(*mapping, progress)) {
    case BringIn::Cancelled:
        return nullptr;
    case BringIn::Lost:
        return changed();
    case BringIn::Done:
        break;
    }
    // The pass reads the header, and the times of a file cut short: held, as a step of the bring-in is.
    const LeasedMapping::Hold held = mapping->hold();
    if (!held) {
        return changed();
    }
    LogReadPass pass(BlockInput(mapping->data(), mapping->size()), std::make_unique<MappedRecords>(mapping), remaining);
    std::unique_ptr<Log> log = pass.run(refusal);
    verdict = pass.failed() ? ReadVerdict::Failed : ReadVerdict::Refused;
    return log;
}

// A read of the file's records into columns of their own.
std::unique_ptr<Resource> readCopied(BlockInput input, std::int64_t remaining, std::string& refusal,
                                     ReadVerdict& verdict) {
    LogReadPass pass(std::move(input), std::make_unique<CopiedRecords>(), remaining);
    std::unique_ptr<Log> log = pass.run(refusal);
    verdict = pass.failed() ? ReadVerdict::Failed : ReadVerdict::Refused;
    return log;
}

} // namespace

DocumentRead StudioLogParser::readStream(std::istream& stream, std::uint64_t /*size*/) {
    return guarded([&](std::string& refusal, ReadVerdict& verdict) -> std::unique_ptr<Resource> {
        stream.exceptions(std::ios::goodbit); // a short read at the end is expected, not exceptional
        const std::streampos start = stream.tellg();
        stream.seekg(0, std::ios::end);
        const std::streampos end = stream.tellg();
        stream.seekg(start);
        if (start == std::streampos(-1) || end == std::streampos(-1) || stream.fail()) {
            ostrel::log << ostrel::ERROR << "Failed to read the number of signals." << std::endl;
            refusal = "the file could not be read";
            verdict = ReadVerdict::Failed;
            return nullptr;
        }
        const std::int64_t remaining = static_cast<std::int64_t>(end - start) - std::int64_t{oslog::COUNT_SIZE};
        return readCopied(BlockInput(stream), remaining, refusal, verdict);
    });
}

DocumentRead StudioLogParser::readFile(const ReadableFile& file, LoadProgress* progress) {
    if (!file.isOpen()) {
        return DocumentRead::unopenedFile(file.refusal());
    }
    const auto size = static_cast<std::uint64_t>(file.size());
    const std::int64_t remaining = static_cast<std::int64_t>(size) - std::int64_t{oslog::COUNT_SIZE};
    return guarded([&](std::string& refusal, ReadVerdict& verdict) -> std::unique_ptr<Resource> {
        if constexpr (std::endian::native == std::endian::little) {
            // The mapping keeps a descriptor of its own on the same open file, which holds the lease.
            if (const int leased = ::fcntl(file.descriptor(), F_DUPFD_CLOEXEC, 0); leased >= 0) {
                if (std::shared_ptr<LeasedMapping> mapping = LeasedMapping::map(leased, size)) {
                    return readMapped(mapping, remaining, refusal, verdict, progress);
                }
                ::close(leased);
            }
        }
        DescriptorReadBuffer buffer(file.descriptor(), size, progress);
        std::istream stream(&buffer);
        return readCopied(BlockInput(stream), remaining, refusal, verdict);
    });
}
