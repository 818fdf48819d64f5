#include "editor/qt/BlockSourceReadings.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QPointer>
#include <QThreadPool>

#include <exception>
#include <mutex>
#include <optional>
#include <utility>

#include "core/SystemErrorText.h"
#include "core/files/DiskEntries.h"
#include "core/system/BackgroundPriority.h"
#include "model/sources/BlockSourceReader.h"

namespace {

// The length of the regular file at the path; none for anything else, which is refused without being read.
std::optional<std::int64_t> regularLength(const std::string& path) {
    // Whatever cannot be looked at is refused by the reading at once, with the reason.
    std::optional<ostrel::disk_entries::FileStamp> stamp;
    if (ostrel::disk_entries::getFileStamp(path, stamp).ok() && stamp && stamp->regular) {
        return stamp->size;
    }
    return std::nullopt;
}

// A reading that never raises: what cannot be read, memory included, is the block's message.
ostrel::BlockSourceReading readSafely(const BlockSource& source) {
    try {
        return ostrel::readBlockSourcePorts(source.language, source.path, source.projectFolder);
    } catch (const std::exception& error) {
        ostrel::BlockSourceReading failed;
        failed.failure = ostrel::system_error_text::textOf(error);
        return failed;
    }
}

// A reading at once, made only while it takes less than a frame; none when it would take more.
std::optional<ostrel::BlockSourceReading> readQuicklySafely(const BlockSource& source) {
    try {
        return ostrel::readBlockSourcePortsWithin(source.language, source.path, source.projectFolder,
                                                  BlockSourceReadings::kReadAtOnceBelowBytes,
                                                  BlockSourceReadings::kReadAtOnceWithin);
    } catch (const std::exception&) {
        return std::nullopt; // made beside the window, which tells what went wrong
    }
}

// The readings' own pool, so that lowering its threads slows nothing else (the toolkit's shared pool loads icons).
// It belongs to the application object, which waits for its jobs when it goes.
QThreadPool& readingPool() {
    static QPointer<QThreadPool> pool;
    if (pool.isNull()) {
        pool = new QThreadPool(QCoreApplication::instance());
    }
    return *pool;
}

} // namespace

void PooledBlockReadingExecutor::execute(std::function<void()> job) {
    readingPool().start([job = std::move(job)] {
        // Below the window, so that a loaded machine still gives the window a processor as soon as it has work. Once
        // per thread of the pool: only readings run there.
        thread_local bool lowered = false;
        if (!lowered) {
            lowerThisThreadBelowTheWindow();
            lowered = true;
        }
        job();
    });
}

// Shared by the readings and their jobs: a job hands its reading over only while the readings live.
struct BlockSourceReadings::Mailbox {
    std::mutex lock;
    BlockSourceReadings* owner = nullptr;
};

BlockSourceReadings::BlockSourceReadings(std::shared_ptr<BlockReadingExecutor> executor)
    : executor(std::move(executor)), mailbox(std::make_shared<Mailbox>()) {
    mailbox->owner = this;
}

BlockSourceReadings::~BlockSourceReadings() {
    // Once this returns no job posts again; what was posted goes with the receiver.
    const std::lock_guard<std::mutex> hold(mailbox->lock);
    mailbox->owner = nullptr;
}

BlockSourceReadings::Reading BlockSourceReadings::readingFor(const BlockSource& source) {
    const auto found = kept.find(source);
    const Reading known = found == kept.end() ? nullptr : found->second;
    const bool unchanged = known && known->files.matchesDisk();
    // Time stamps are coarse: a reading that began within a step of a file's time may have missed a write that kept
    // the stamp. It is shown, and made again.
    if (unchanged && known->files.isSettled()) {
        return known;
    }
    if (running.count(source) != 0) {
        return unchanged ? known : nullptr;
    }
    const std::optional<std::int64_t> length = regularLength(source.path);
    const std::int64_t bytes = known ? known->files.bytesNow() : length.value_or(0);
    // A source beyond the bound is refused without being read, as is anything but a regular file.
    const bool large =
        length && static_cast<std::uint64_t>(*length) <= ostrel::kMaxBlockSourceBytes && bytes >= kReadAtOnceBelowBytes;
    if (!large) {
        if (std::optional<ostrel::BlockSourceReading> quick = readQuicklySafely(source)) {
            Reading reading = std::make_shared<const ostrel::BlockSourceReading>(std::move(*quick));
            kept[source] = reading;
            return reading;
        }
        // What it includes is large: read beside the window as a large source is.
    }
    start(source);
    return unchanged ? known : nullptr;
}

void BlockSourceReadings::start(const BlockSource& source) {
    running.insert(source);
    executor->execute([source, mailbox = mailbox] {
        Reading reading = std::make_shared<const ostrel::BlockSourceReading>(readSafely(source));
        const std::lock_guard<std::mutex> hold(mailbox->lock);
        if (BlockSourceReadings* owner = mailbox->owner) {
            QMetaObject::invokeMethod(
                &owner->receiver, [owner, source, reading] { owner->arrived(source, reading); }, Qt::QueuedConnection);
        }
    });
}

void BlockSourceReadings::arrived(const BlockSource& source, Reading reading) {
    running.erase(source);
    // What the files held when the job read them, as a reading at once would have found: a change since shows at the
    // next look.
    kept[source] = reading;
    if (arrival) {
        arrival(source, *reading);
    }
}
