/*
 * Encodes signal samples into a binary log of little-endian doubles and hands them to a file
 * descriptor in buffered chunks. A log is opened and given its header without the lock, then
 * swapped in under it, so the log already recording is disturbed only for the swap. Records then
 * pass three gates in order: is there a healthy file with a matching signal count, does the size
 * limit allow one more, and is there buffer room, flushing if not. Methods ending in Locked expect
 * the caller to hold the spinlock, as they share the descriptor, buffer fill, byte count and
 * failure flag. A failed write is remembered until the next log is taken.
 */
#include "device/recording/LogBufferController.h"

#include "core/Logger.h"
#include "core/WriteAll.h"
#include "core/files/FileWriting.h"
#include "model/files/log/OslogFormat.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <utility>

#include <unistd.h>

namespace {

// Appends a double in the file's byte order without going through a growing vector per value.
inline char* putDouble(char* out, double value) {
    std::uint64_t bits = std::bit_cast<std::uint64_t>(value);
    // The file is little-endian, so only a big-endian host swaps; elsewhere this branch is
    // compiled out.
    if constexpr (std::endian::native == std::endian::big) {
        bits = __builtin_bswap64(bits);
    }
    // Copying bytes puts no alignment demand on the char pointer.
    std::memcpy(out, &bits, sizeof bits);
    return out + sizeof bits;
}

// The signal count and the zero-terminated names.
std::string encodeHeader(const std::vector<std::string>& names) {
    // Names "a" and "bc" give a count of 2 followed by five bytes: a, zero, b, c, zero. A zero
    // byte inside a name would split it in two, so start rejects such names before calling this.
    std::uint64_t count = names.size();
    if constexpr (std::endian::native == std::endian::big) {
        count = __builtin_bswap64(count);
    }
    // The count is copied over the front of this field, so COUNT_SIZE must not be smaller than the
    // eight bytes of the count.
    std::string header(ostrel::oslog::COUNT_SIZE, '\0');
    std::memcpy(header.data(), &count, sizeof count);
    for (const std::string& name : names) {
        header += name;
        header += ostrel::oslog::NAME_TERMINATOR;
    }
    return header;
}

// Writes eight bytes for the time and eight per value with no bounds check: three values take 32
// bytes. Callers must have sized the target with recordSize first.
inline void encodeRecord(char* out, double time, const std::vector<double>& values) {
    out = putDouble(out, time);
    for (double value : values) {
        out = putDouble(out, value);
    }
}

using Doubles2 = double __attribute__((vector_size(16)));

// (a[0], b[0]) and (a[1], b[1]): two fields of two records from two fields' columns.
inline Doubles2 firstOfEach(Doubles2 a, Doubles2 b) {
#if defined(__clang__)
    // Indices 0 and 1 name the elements of a, 2 and 3 those of b, so 0, 2 picks a[0] and b[0].
    return __builtin_shufflevector(a, b, 0, 2);
#else
    using Longs2 = std::int64_t __attribute__((vector_size(16)));
    return __builtin_shuffle(a, b, Longs2{0, 2});
#endif
}

inline Doubles2 secondOfEach(Doubles2 a, Doubles2 b) {
#if defined(__clang__)
    return __builtin_shufflevector(a, b, 1, 3);
#else
    using Longs2 = std::int64_t __attribute__((vector_size(16)));
    return __builtin_shuffle(a, b, Longs2{1, 3});
#endif
}

// Records first to first + count - 1 of the columns (the times taken from times[0] on), a pair of fields at a time
// over blocks of records small enough to stay in the first-level cache.
void encodeRecords(char* out, const double* times, const std::vector<const double*>& columns, std::size_t first,
                   std::size_t count) {
    constexpr std::size_t kBlock = 128;
    const std::size_t size = ostrel::oslog::recordSize(columns.size());
    const std::size_t fields = columns.size() + 1;
    // Field 0 is the time. Only the signal columns are offset by first, because the caller has
    // already advanced times; adding it to both would pair values with the wrong times.
    const auto source = [&](std::size_t field) { return field == 0 ? times : columns[field - 1] + first; };
    for (std::size_t start = 0; start < count; start += kBlock) {
        const std::size_t n = std::min(kBlock, count - start);
        char* block = out + start * size;
        std::size_t f = 0;
        if constexpr (std::endian::native == std::endian::little) {
            // Two fields of two records per step: the doubles go out as the file stores them.
            for (; f + 2 <= fields; f += 2) {
                const double* x = source(f) + start;
                const double* y = source(f + 1) + start;
                char* field = block + 8 * f;
                std::size_t r = 0;
                for (; r + 2 <= n; r += 2) {
                    // Here a holds x[r] and x[r + 1], and b holds y[r] and y[r + 1]. The shuffles
                    // turn them into (x[r], y[r]) for record r and (x[r + 1], y[r + 1]) for the
                    // next, each landing as two adjacent fields.
                    Doubles2 a;
                    Doubles2 b;
                    std::memcpy(&a, x + r, sizeof a);
                    std::memcpy(&b, y + r, sizeof b);
                    const Doubles2 one = firstOfEach(a, b);
                    const Doubles2 two = secondOfEach(a, b);
                    std::memcpy(field + r * size, &one, sizeof one);
                    std::memcpy(field + (r + 1) * size, &two, sizeof two);
                }
                // Takes the last record of an odd n: with n = 5, the pairs cover records 0 to 3
                // and this writes record 4. Only the final block can be odd, as kBlock is even.
                for (; r < n; ++r) {
                    putDouble(putDouble(field + r * size, x[r]), y[r]);
                }
            }
        }
        // Takes the field left without a partner: four signals make five fields, so pairs cover 0
        // to 3 and field 4 is written here. On a big-endian host f is still 0, so every field goes
        // this way and is swapped by putDouble.
        for (; f < fields; ++f) {
            const double* x = source(f) + start;
            char* field = block + 8 * f;
#pragma GCC unroll 8
            for (std::size_t r = 0; r < n; ++r) {
                putDouble(field + r * size, x[r]);
            }
        }
    }
}

} // namespace

// The capacity is at least one byte and stays fixed afterwards. One smaller than a record still
// works: each such record is written alone, at the cost of a write per record.
LogBufferController::LogBufferController(std::size_t bufferBytes) : buffer(std::max<std::size_t>(bufferBytes, 1)) {}

LogBufferController::~LogBufferController() {
    std::lock_guard<Spinlock> guard(lock);
    closeLocked();
}

// The source is left with -1, so that only one of the two objects closes the descriptor.
LogBufferController::StartedLog::StartedLog(StartedLog&& other) noexcept
    : signals(std::move(other.signals)), url(std::move(other.url)), file(std::exchange(other.file, -1)),
      headerBytes(other.headerBytes) {}

LogBufferController::StartedLog::~StartedLog() {
    if (file >= 0) {
        ::close(file);
    }
}

// Touches no member of the controller, which is why it needs no lock. Signal count and names are
// checked before the file is opened, so a log rejected for them leaves an existing file as it was.
std::optional<LogBufferController::StartedLog> LogBufferController::start(std::vector<std::string> newSignals,
                                                                          const std::string& newUrl,
                                                                          ExistingFile existing,
                                                                          std::string* refusal) const {
    if (newSignals.size() > ostrel::oslog::MAX_SIGNALS) {
        ostrel::log << ostrel::ERROR << "Cannot record " << newSignals.size() << " signals in one log: at most "
                    << ostrel::oslog::MAX_SIGNALS << " can be read back. Nothing is recorded to " << newUrl
                    << std::endl;
        return std::nullopt;
    }
    for (const std::string& name : newSignals) {
        if (name.find(ostrel::oslog::NAME_TERMINATOR) != std::string::npos) {
            ostrel::log << ostrel::ERROR << "Cannot record a signal whose name contains a zero byte. Nothing is "
                        << "recorded to " << newUrl << std::endl;
            return std::nullopt;
        }
    }
    StartedLog started;
    started.url = newUrl;
    // The folder is opened as its path leads (it may lie on another disk); the file itself is never reached through a
    // link.
    const WriteResult opened =
        ostrel::file_writing::openForWriting(newUrl, existing == ExistingFile::Overwrite, started.file);
    if (!opened.ok()) {
        if (opened.refused()) {
            ostrel::log << ostrel::ERROR << "Signal log not started: " << opened.reason() << "." << std::endl;
            if (refusal != nullptr) {
                *refusal = opened.reason() + ".";
            }
        } else {
            ostrel::log << ostrel::ERROR << "Failed to open file for writing: " << newUrl << ": " << opened.reason()
                        << std::endl;
        }
        // Leaves the destructor nothing to close.
        started.file = -1;
        return std::nullopt;
    }
    const std::string header = encodeHeader(newSignals);
    // On failure, the destructor of started closes the descriptor on return.
    if (writeAll(started.file, header.data(), header.size()) != 0) {
        ostrel::log << ostrel::ERROR << "Failed to write the header of the signal log " << newUrl << std::endl;
        return std::nullopt;
    }
    started.headerBytes = header.size();
    started.signals = std::move(newSignals);
    return started;
}

void LogBufferController::take(StartedLog started) {
    std::lock_guard<Spinlock> guard(lock);
    // The old log must be closed before the members change: its buffered records go to the old
    // descriptor, and a failure is logged under the old url.
    closeLocked();
    signals = std::move(started.signals);
    url = std::move(started.url);
    file = std::exchange(started.file, -1);
    failed = false;
    buffered = 0;
    // Starting from the header size makes the header count towards the size limit.
    bytesWritten = started.headerBytes;
    refusalReported = false;
}

// The signals and url are kept for the getters although no file is open. Clearing refusalReported
// lets the first sample that arrives report the refusal once.
void LogBufferController::drop(std::vector<std::string> newSignals, const std::string& newUrl) {
    std::lock_guard<Spinlock> guard(lock);
    closeLocked();
    signals = std::move(newSignals);
    url = newUrl;
    bytesWritten = 0;
    refusalReported = false;
}

bool LogBufferController::configure(std::vector<std::string> newSignals, const std::string& newUrl,
                                    ExistingFile existing, std::string* refusal) {
    // The names are passed as a copy because drop still needs them if the start fails.
    std::optional<StartedLog> started = start(newSignals, newUrl, existing, refusal);
    if (!started) {
        drop(std::move(newSignals), newUrl);
        return false;
    }
    take(std::move(*started));
    return true;
}

bool LogBufferController::writeLocked(const char* data, std::size_t size) {
    // After one failure nothing more is written, so no later records can follow a gap in the file.
    if (!failed && writeAll(file, data, size) != 0) {
        failed = true;
    }
    return !failed;
}

void LogBufferController::closeFileLocked() {
    if (file >= 0 && ::close(file) != 0) {
        failed = true;
    }
    // Cleared even when close reports an error, so the descriptor is never closed twice.
    file = -1;
}

bool LogBufferController::refuseLocked(std::size_t valueCount) {
    // Records carry no length of their own, so one with a different number of values would shift
    // all that follow.
    if (file >= 0 && !failed && valueCount == signals.size()) {
        return false;
    }
    if (!refusalReported) {
        ostrel::log << ostrel::ERROR << "Error receiving multi signal sample" << std::endl;
        refusalReported = true;
    }
    return true;
}

LogBufferController::RecordResult LogBufferController::writeRecord(double time, const std::vector<double>& values) {
    std::lock_guard<Spinlock> guard(lock);
    if (refuseLocked(values.size())) {
        return RecordResult::Refused;
    }
    const std::size_t size = ostrel::oslog::recordSize(values.size());
    // This must come before the size test below: it also flushes older records, which keeps a
    // record written on its own behind them in the file.
    if (!makeRoomLocked(size)) {
        return RecordResult::Stopped;
    }
    if (size > buffer.size()) {
        // A record larger than the whole buffer (a tiny buffer) goes out on its own.
        if (!writeAloneLocked(time, values, size)) {
            return RecordResult::Stopped;
        }
    } else {
        encodeRecord(buffer.data() + buffered, time, values);
        buffered += size;
    }
    // Counts records still in the buffer, so the limit holds for what the file will become, not
    // only for what it has received.
    bytesWritten += size;
    return RecordResult::Written;
}

bool LogBufferController::makeRoomLocked(std::size_t size) {
    // The record that would cross the limit is left out whole. With a limit of 1000 and records of
    // 24 bytes, 976 bytes written still admit one, while 980 stop the log.
    if (sizeLimit != 0 && bytesWritten + size > sizeLimit) {
        stopLocked("it reached the log size limit of " + std::to_string(sizeLimit) + " bytes", false);
        return false;
    }
    if (buffered + size > buffer.size() && !flushLocked()) {
        stopLocked("writing the file failed (is the disk full?)", true);
        return false;
    }
    return true;
}

bool LogBufferController::writeAloneLocked(double time, const std::vector<double>& values, std::size_t size) {
    std::vector<char> record(size);
    encodeRecord(record.data(), time, values);
    if (!writeLocked(record.data(), size)) {
        stopLocked("writing the file failed (is the disk full?)", true);
        return false;
    }
    return true;
}

LogBufferController::RecordResult
LogBufferController::writeRecords(const double* times, const std::vector<const double*>& columns, std::size_t count) {
    std::lock_guard<Spinlock> guard(lock);
    // An empty batch succeeds even with no file open, and reports no refusal.
    if (count == 0) {
        return RecordResult::Written;
    }
    if (refuseLocked(columns.size())) {
        return RecordResult::Refused;
    }
    const std::size_t size = ostrel::oslog::recordSize(columns.size());
    std::vector<double> values;
    std::size_t r = 0;
    while (r < count) {
        // The checks writeRecord makes per record, made once for as many records as pass them alike.
        if (!makeRoomLocked(size)) {
            return RecordResult::Stopped;
        }
        if (size > buffer.size()) {
            values.resize(columns.size());
            for (std::size_t k = 0; k < columns.size(); ++k) {
                values[k] = columns[k][r];
            }
            if (!writeAloneLocked(times[r], values, size)) {
                return RecordResult::Stopped;
            }
            bytesWritten += size;
            ++r;
            continue;
        }
        // makeRoomLocked has ensured that one record fits, so run is at least 1 and the loop
        // advances. With a capacity of 100, 50 bytes buffered and records of 24, two fit; the next
        // pass finds 98 + 24 too much and flushes.
        std::size_t run = std::min(count - r, (buffer.size() - buffered) / size);
        if (sizeLimit != 0) {
            // The subtraction cannot wrap, since makeRoomLocked has just checked that bytesWritten
            // plus one record is within the limit.
            run = std::min<std::uint64_t>(run, (sizeLimit - bytesWritten) / size);
        }
        encodeRecords(buffer.data() + buffered, times + r, columns, r, run);
        r += run;
        buffered += run * size;
        bytesWritten += run * size;
    }
    return RecordResult::Written;
}

bool LogBufferController::close() {
    std::lock_guard<Spinlock> guard(lock);
    return closeLocked();
}

// A limit below what is already written does not close the log here; the next record stops it in
// makeRoomLocked.
void LogBufferController::setSizeLimit(std::uint64_t bytes) {
    std::lock_guard<Spinlock> guard(lock);
    sizeLimit = bytes;
}

std::uint64_t LogBufferController::getSizeLimit() {
    std::lock_guard<Spinlock> guard(lock);
    return sizeLimit;
}

bool LogBufferController::isOpen() {
    std::lock_guard<Spinlock> guard(lock);
    return file >= 0;
}

std::vector<std::string> LogBufferController::getSignals() {
    std::lock_guard<Spinlock> guard(lock);
    return signals;
}

std::string LogBufferController::getUrl() {
    std::lock_guard<Spinlock> guard(lock);
    return url;
}

std::uint64_t LogBufferController::getBytesWritten() {
    std::lock_guard<Spinlock> guard(lock);
    return bytesWritten;
}

bool LogBufferController::flushLocked() {
    if (buffered != 0) {
        writeLocked(buffer.data(), buffered);
        // Emptied even when the write failed: those records are given up, and the failure flag
        // tells the caller.
        buffered = 0;
    }
    return !failed;
}

bool LogBufferController::closeLocked() {
    if (file < 0) {
        return true;
    }
    flushLocked();
    closeFileLocked();
    // Read only after both steps, because the flush and the close can each set the flag.
    const bool ok = !failed;
    if (!ok) {
        ostrel::log << ostrel::ERROR << "Signal log " << url << " could not be written completely" << std::endl;
    }
    return ok;
}

void LogBufferController::stopLocked(const std::string& why, bool asError) {
    // Records accepted before the stop still reach the file when it was the size limit that ended
    // the log. If this flush fails, the message is raised from a warning to an error.
    const bool flushed = flushLocked();
    closeFileLocked();
    buffered = 0;
    // Samples that race the caller's stop must not each report a refusal.
    refusalReported = true;
    ostrel::log << (asError || !flushed ? ostrel::ERROR : ostrel::WARNING) << "Signal log recording stopped: " << url
                << " " << why << std::endl;
}
