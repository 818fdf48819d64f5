#include "editor/qt/BlockSourceReadings.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QPointer>

#include <atomic>
#include <exception>
#include <mutex>
#include <utility>

#include "core/SystemErrorText.h"
#include "core/system/UsableProcessors.h"
#include "core/system/WorkerPool.h"
#include "model/sources/BlockSourceReader.h"

namespace {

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

// The readings' own threads, so that a long reading holds up nothing else (the toolkit's shared pool loads icons). They
// keep the window's priority: one lowered below it, held back on a busy machine while it holds a lock that the window
// then wants too (the process's memory map, as it maps or gives back memory), kept the window waiting for 100 ms at a
// time. They belong to the application object, which waits for none of them when it goes: a reading stuck on a disk
// that stalls ends by itself (see WorkerPool).
class ReadingPool : public QObject {
public:
    explicit ReadingPool(QObject* application) : QObject(application), workers(usableProcessors()) {}

    WorkerPool workers;
};

WorkerPool& readingPool() {
    static QPointer<ReadingPool> pool;
    if (pool.isNull()) {
        pool = new ReadingPool(QCoreApplication::instance());
    }
    return pool->workers;
}

} // namespace

void PooledBlockReadingExecutor::execute(std::function<void()> job) {
    readingPool().post(std::move(job));
}

// Shared by the readings and their jobs: a job hands its reading over only while the readings live.
struct BlockSourceReadings::Mailbox {
    std::mutex lock;
    BlockSourceReadings* owner = nullptr;
    std::atomic<LookNumber> looksMade{0};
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

BlockSourceReadings::Reading BlockSourceReadings::readingFor(const BlockSource& source, LookNumber confirmedSince) {
    const auto found = kept.find(source);
    const Reading known = found == kept.end() ? nullptr : found->second.reading;
    if (running.count(source) == 0) {
        start(source, known);
    }
    if (!known || (confirmedSince != 0 && found->second.confirmedBy < confirmedSince)) {
        return nullptr;
    }
    return known;
}

BlockSourceReadings::LookNumber BlockSourceReadings::nextLook() const {
    return mailbox->looksMade.load() + 1;
}

void BlockSourceReadings::start(const BlockSource& source, Reading known) {
    running.insert(source);
    executor->execute([source, known = std::move(known), mailbox = mailbox] {
        // Numbered as it is made, not as it was queued: a job queued before a request but run after it serves it.
        const LookNumber look = mailbox->looksMade.fetch_add(1) + 1;
        // Time stamps are coarse: a reading that began within a step of a file's time may have missed a write that
        // kept the stamp, so it is made again.
        Reading reading;
        if (!known || !known->files.matchesDisk() || !known->files.isSettled()) {
            reading = std::make_shared<const ostrel::BlockSourceReading>(readSafely(source));
        }
        const std::lock_guard<std::mutex> hold(mailbox->lock);
        if (BlockSourceReadings* owner = mailbox->owner) {
            QMetaObject::invokeMethod(
                &owner->receiver, [owner, source, reading, look] { owner->arrived(source, reading, look); },
                Qt::QueuedConnection);
        }
    });
}

void BlockSourceReadings::arrived(const BlockSource& source, Reading reading, LookNumber look) {
    running.erase(source);
    Kept& entry = kept[source];
    entry.confirmedBy = look;
    // What the files held when the job read them: a change since shows at the next look.
    if (reading) {
        entry.reading = reading;
    }
    if (arrival) {
        arrival(source, reading.get());
    }
}
