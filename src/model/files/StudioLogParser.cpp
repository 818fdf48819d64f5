#include "model/files/StudioLogParser.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <new>
#include <optional>

#if defined(__linux__)
#include <sys/mman.h>
#include <sys/sysinfo.h>
#include <unistd.h>
#endif

#include "core/Logger.h"
#include "model/files/OslogFormat.h"
#include "model/resources/Log.h"

namespace oslog = ostrel::oslog;

namespace {

// Small enough that a block stays in cache while each signal's column is copied out of it.
constexpr std::size_t BLOCK_SIZE = 256 * 1024;

// Prepares a large, just reserved array for filling: backed by huge pages where the kernel allows, and mapped in
// one call rather than one page fault per 4 KiB. Hundreds of megabytes of samples otherwise cost more in page faults
// than in reading. Only hints; nothing depends on them being taken.
void prepareForFilling([[maybe_unused]] const void* data, [[maybe_unused]] std::size_t bytes) {
#if defined(__linux__) && defined(MADV_HUGEPAGE)
    constexpr std::uintptr_t HUGE_PAGE = 2 * 1024 * 1024;
    const auto first = reinterpret_cast<std::uintptr_t>(data);
    const auto hugeBegin = (first + HUGE_PAGE - 1) & ~(HUGE_PAGE - 1);
    const auto hugeEnd = (first + bytes) & ~(HUGE_PAGE - 1);
    if (hugeEnd > hugeBegin) {
        madvise(reinterpret_cast<void*>(hugeBegin), hugeEnd - hugeBegin, MADV_HUGEPAGE);
    }
#if defined(MADV_POPULATE_WRITE)
    const auto pageSize = static_cast<std::uintptr_t>(sysconf(_SC_PAGESIZE));
    const auto pageBegin = (first + pageSize - 1) & ~(pageSize - 1);
    const auto pageEnd = (first + bytes) & ~(pageSize - 1);
    if (pageEnd > pageBegin) {
        madvise(reinterpret_cast<void*>(pageBegin), pageEnd - pageBegin, MADV_POPULATE_WRITE);
    }
#endif
#endif
}

// Memory the machine could ever give this process (RAM and swap); none when unknown.
std::optional<std::uint64_t> totalMemory() {
#if defined(__linux__)
    struct sysinfo info {};
    if (sysinfo(&info) == 0) {
        return (static_cast<std::uint64_t>(info.totalram) + info.totalswap) * info.mem_unit;
    }
#endif
    return std::nullopt;
}

// Reads a stream in large blocks and hands out what it holds.
class BlockInput {
public:
    explicit BlockInput(std::istream& in) : in_(in), buffer_(BLOCK_SIZE) {}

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
            in_.read(buffer_.data() + end_, static_cast<std::streamsize>(buffer_.size() - end_));
            end_ += static_cast<std::size_t>(in_.gcount());
            if (in_.bad() || (in_.fail() && !in_.eof())) {
                failed_ = true;
            } else if (in_.eof()) {
                ended_ = true;
            }
        }
        return available();
    }

    std::size_t available() const { return end_ - begin_; }
    const char* data() const { return buffer_.data() + begin_; }
    void consume(std::size_t count) { begin_ += count; }
    // The stream failed for another reason than its end.
    bool failed() const { return failed_; }

private:
    std::istream& in_;
    std::vector<char> buffer_;
    std::size_t begin_ = 0;
    std::size_t end_ = 0;
    bool ended_ = false;
    bool failed_ = false;
};

// One read of one file. `remaining` counts the bytes not yet taken, for the log lines only; it is not clamped.
class LogReadPass {
public:
    LogReadPass(std::istream& stream, std::int64_t remaining) : input_(stream), remaining_(remaining) {}

    std::unique_ptr<Log> run() {
        if (input_.fill(oslog::COUNT_SIZE) < oslog::COUNT_SIZE) {
            ostrel::log << ostrel::ERROR << "Failed to read the number of signals." << std::endl;
            return nullptr;
        }
        const std::uint64_t count = oslog::decodeU64(input_.data());
        input_.consume(oslog::COUNT_SIZE);
        ostrel::log << ostrel::INFO << "Read number of signals. Bytes remaining: " << remaining_ << std::endl;
        if (count > oslog::MAX_SIGNALS) {
            ostrel::log << ostrel::ERROR << "The log file declares " << count << " signals; at most "
                        << oslog::MAX_SIGNALS << " are allowed." << std::endl;
            return nullptr;
        }

        auto log = std::make_unique<Log>();
        log->signals.resize(count);
        for (LogSignal& signal : log->signals) {
            std::optional<std::string> name = readName();
            if (!name) {
                ostrel::log << ostrel::ERROR << "Failed to read signal name." << std::endl;
                return nullptr;
            }
            signal.name = std::move(*name);
        }
        if (!reserveSamples(*log) || !readRecords(*log)) {
            return nullptr;
        }
        setTiming(*log);
        ostrel::log << ostrel::INFO << "Parsing complete. Final bytes remaining: " << remaining_ << std::endl;
        return log;
    }

private:
    // The bytes up to the next zero byte; a last name cut off by the end of the file is still taken.
    std::optional<std::string> readName() {
        const std::size_t available = input_.fill(oslog::MAX_NAME_LENGTH + 1);
        const std::size_t scanned = std::min(available, oslog::MAX_NAME_LENGTH + 1);
        const auto* terminator = static_cast<const char*>(std::memchr(input_.data(), oslog::NAME_TERMINATOR, scanned));
        if (terminator != nullptr) {
            const auto length = static_cast<std::size_t>(terminator - input_.data());
            std::string name(input_.data(), length);
            input_.consume(length + 1);
            remaining_ -= static_cast<std::int64_t>(length) + 1;
            return name;
        }
        if (available > oslog::MAX_NAME_LENGTH) {
            ostrel::log << ostrel::ERROR << "A signal name is longer than " << oslog::MAX_NAME_LENGTH << " bytes."
                        << std::endl;
            return std::nullopt;
        }
        if (available == 0 || input_.failed()) {
            return std::nullopt;
        }
        std::string name(input_.data(), available);
        input_.consume(available);
        remaining_ -= static_cast<std::int64_t>(available) + 1;
        return name;
    }

    // Room for every record the rest of the file can hold, so that the arrays never grow while reading. False, with
    // a clear line, when that could never fit in this machine's memory: better than being killed half-way.
    bool reserveSamples(Log& log) const {
        if (log.signals.empty() || remaining_ <= 0) {
            return true;
        }
        const std::size_t records = static_cast<std::size_t>(remaining_) / oslog::recordSize(log.signals.size()) + 1;
        const std::uint64_t needed = std::uint64_t{2} * sizeof(double) * records * log.signals.size();
        if (const std::optional<std::uint64_t> total = totalMemory(); total && needed > *total) {
            ostrel::log << ostrel::ERROR << "The log file is too large to open: it needs " << (needed >> 20)
                        << " MB of memory and this machine has " << (*total >> 20) << " MB." << std::endl;
            return false;
        }
        for (LogSignal& signal : log.signals) {
            signal.times.reserve(records);
            signal.values.reserve(records);
            prepareForFilling(signal.times.data(), records * sizeof(double));
            prepareForFilling(signal.values.data(), records * sizeof(double));
        }
        return true;
    }

    // False when a read error ended the records.
    bool readRecords(Log& log) {
        const std::size_t signalCount = log.signals.size();
        const std::size_t recordSize = oslog::recordSize(signalCount);
        for (;;) {
            const std::size_t available = input_.fill(recordSize);
            const std::size_t whole = available / recordSize;
            if (whole > 0) {
                appendRecords(log, input_.data(), whole);
                input_.consume(whole * recordSize);
                remaining_ -= static_cast<std::int64_t>(whole * recordSize);
                continue;
            }
            // Less than one record is left: the stream ended or failed inside it.
            if (available >= oslog::FIELD_SIZE) {
                appendPartialRecord(log, input_.data(), available);
                input_.consume(available);
            }
            if (input_.failed()) {
                ostrel::log << ostrel::ERROR << "Error reading time from log file." << std::endl;
                return false;
            }
            ostrel::log << ostrel::INFO << "Reached EOF while reading time. Bytes remaining: " << remaining_
                        << std::endl;
            return true;
        }
    }

    static void appendRecords(Log& log, const char* records, std::size_t count) {
        const std::size_t recordSize = oslog::recordSize(log.signals.size());
        for (std::size_t k = 0; k < log.signals.size(); ++k) {
            LogSignal& signal = log.signals[k];
            const char* time = records;
            const char* value = records + oslog::FIELD_SIZE * (k + 1);
            for (std::size_t r = 0; r < count; ++r, time += recordSize, value += recordSize) {
                signal.times.push_back(oslog::decodeDouble(time));
                signal.values.push_back(oslog::decodeDouble(value));
            }
        }
    }

    // A record cut inside its values: the time and the values before the cut are kept.
    void appendPartialRecord(Log& log, const char* record, std::size_t available) {
        const double time = oslog::decodeDouble(record);
        remaining_ -= static_cast<std::int64_t>(oslog::FIELD_SIZE);
        const std::size_t values = available / oslog::FIELD_SIZE - 1;
        for (std::size_t k = 0; k < values; ++k) {
            log.signals[k].times.push_back(time);
            log.signals[k].values.push_back(oslog::decodeDouble(record + oslog::FIELD_SIZE * (k + 1)));
            remaining_ -= static_cast<std::int64_t>(oslog::FIELD_SIZE);
        }
        ostrel::log << ostrel::ERROR << "Error reading signal value from log file." << std::endl;
    }

    static void setTiming(Log& log) {
        if (log.signals.empty() || log.signals.front().times.size() < 2) {
            return;
        }
        const std::vector<double>& times = log.signals.front().times;
        log.duration = times.back() - times.front();
        log.samplePeriod = log.duration / static_cast<double>(times.size() - 1);
    }

    BlockInput input_;
    std::int64_t remaining_;
};

} // namespace

std::unique_ptr<Resource> StudioLogParser::parse(std::ifstream& stream, std::uint64_t /*size*/) {
    try {
        stream.exceptions(std::ios::goodbit); // a short read at the end is expected, not exceptional
        const std::streampos start = stream.tellg();
        stream.seekg(0, std::ios::end);
        const std::streampos end = stream.tellg();
        stream.seekg(start);
        if (start == std::streampos(-1) || end == std::streampos(-1) || stream.fail()) {
            ostrel::log << ostrel::ERROR << "Failed to read the number of signals." << std::endl;
            return nullptr;
        }
        const std::int64_t remaining = static_cast<std::int64_t>(end - start) - std::int64_t{oslog::COUNT_SIZE};
        return LogReadPass(stream, remaining).run();
    } catch (const std::bad_alloc&) {
        ostrel::log << ostrel::ERROR << "Not enough memory to read the log file." << std::endl;
    } catch (const std::exception& error) {
        ostrel::log << ostrel::ERROR << "Error reading the log file: " << error.what() << std::endl;
    } catch (...) {
        ostrel::log << ostrel::ERROR << "Error reading the log file." << std::endl;
    }
    return nullptr;
}
