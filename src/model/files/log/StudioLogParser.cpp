#include "model/files/log/StudioLogParser.h"

#include <bit>
#include <cstdint>
#include <memory>
#include <string>

#include <fcntl.h>
#include <unistd.h>

#include "core/Logger.h"
#include "core/files/DescriptorStream.h"
#include "core/files/ReadableFile.h"
#include "core/system/LeasedMapping.h"
#include "core/system/MappedPagesBringIn.h"
#include "model/files/log/LogBlockInput.h"
#include "model/files/log/LogReadGuard.h"
#include "model/files/log/LogReadPass.h"
#include "model/files/log/LogRecordStores.h"
#include "model/files/log/OslogFormat.h"
#include "model/resources/Log.h"

namespace oslog = ostrel::oslog;
using oslog::guarded;
using oslog::LogBlockInput;
using oslog::LogReadPass;
using oslog::ReadVerdict;

namespace {

// The records read where they lie in the mapped file. A file that another program changed while it was read, and that
// could not be kept, gives no log: the read stops where it was let go, and what was read of it is not what it held.
// Nor does a file whose disk failed under the read: what was read of it is not what it holds (see LeasedMapping).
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
    const auto unreadable = [&](const std::string& why) -> std::unique_ptr<Resource> {
        ostrel::log << ostrel::ERROR << "Error reading the log file: " << why << "." << std::endl;
        refusal = "it could not be read: " + why;
        verdict = ReadVerdict::Failed;
        return nullptr;
    };
    std::string why;
    switch (bringInPages(*mapping, progress, why)) {
    case MappedPagesBringIn::Cancelled:
        return nullptr;
    case MappedPagesBringIn::Lost:
        return changed();
    case MappedPagesBringIn::Unreadable:
        return unreadable(why);
    case MappedPagesBringIn::Done:
        break;
    }
    std::unique_ptr<Log> log;
    {
        // The pass reads the header, and the times of a file cut short: held, as a step of the bring-in is.
        const LeasedMapping::Hold held = mapping->hold();
        if (!held) {
            return mapping->unreadable() ? unreadable(mapping->failureReason()) : changed();
        }
        LogReadPass pass(LogBlockInput(mapping->data(), mapping->size()),
                         std::make_unique<oslog::MappedRecords>(mapping), remaining);
        log = pass.run(refusal);
        verdict = pass.failed() ? ReadVerdict::Failed : ReadVerdict::Refused;
    }
    // Pages brought in may have been dropped since, and have failed when read again.
    if (mapping->unreadable()) {
        return unreadable(mapping->failureReason());
    }
    // Given up while the pass held the pages (the notice came late on a busy machine): what was read is what the file
    // held, but the records read where they lie are zeros from now on.
    if (mapping->losing()) {
        return changed();
    }
    return log;
}

// A read of the file's records into columns of their own.
std::unique_ptr<Resource> readCopied(LogBlockInput input, std::int64_t remaining, std::string& refusal,
                                     ReadVerdict& verdict) {
    LogReadPass pass(std::move(input), std::make_unique<oslog::CopiedRecords>(), remaining);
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
        return readCopied(LogBlockInput(stream), remaining, refusal, verdict);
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
        DescriptorStream stream(file.descriptor(), progress, size);
        return readCopied(LogBlockInput(stream), remaining, refusal, verdict);
    });
}
