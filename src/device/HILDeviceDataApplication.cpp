/*
 * Spreads the samples a unit streams over the latest signal values, the named signal buffers and
 * the log file. updateReadList chooses what the unit streams, stores that list with the column
 * tables derived from it, and queues the programming of the unit; deliveries then go by column and
 * need no name lookup. The lists, the tables and the buffer map are guarded by one lock, borrowed
 * from the controller, which is held during a delivery. For a recording, configureLogBuffer opens
 * the file, startLogging lets records through, and updateReadList has to run after that for the
 * logged signals to be streamed.
 */
#include "device/HILDeviceDataApplication.h"

#include "core/Logger.h"
#include "device/controller/HILDeviceController.h"
#include "device/recording/LogBufferController.h"

#include <algorithm>
#include <mutex>

HILDeviceDataApplication::HILDeviceDataApplication(HILDeviceController& controller)
    : logWriter(std::make_unique<LogBufferController>()), spinlock(&controller.getNotificationLock()),
      controller(&controller), controllerLifetime(controller.lifetime()) {
    // Registered by a request, so deliveries begin once the unit's queue reaches it. The request
    // and the link-loss listener are tied to alive because both use this object.
    controller.addRequest(
        std::weak_ptr<void>(alive), [this] { this->controller->addMultiSignalListener(this); },
        "add controller as multisignal listener");
    controller.addLinkLossListener(std::weak_ptr<void>(alive), [this] { closeRecordingOfLostUnit(); });
}

void HILDeviceDataApplication::closeRecordingOfLostUnit() {
    // Without a recording there is nothing to close, and no warning is due.
    if (!logging.load()) {
        return;
    }
    stopLogging();
    ostrel::log << ostrel::WARNING << "Recording on unit " << controller->getSerialNumber()
                << " stopped: the link to the unit is broken; the log holds what arrived before" << std::endl;
}

// Without a controller the object locks its own lock, so the other methods work unchanged;
// updateReadList still builds its tables but queues nothing.
HILDeviceDataApplication::HILDeviceDataApplication()
    : logWriter(std::make_unique<LogBufferController>()), spinlock(&ownLock), controller(nullptr) {}

HILDeviceDataApplication::~HILDeviceDataApplication() {
    // Normally the controller (and its parse thread) is gone first; when it is not, stop its deliveries here.
    if (controller != nullptr && !controllerLifetime.expired()) {
        controller->removeMultiSignalListener(this);
    }
    // Ends the ownership that queued requests and the link-loss listener are tied to, before the
    // members they use go away.
    alive.reset();
    logWriter->close();
}

HILDeviceStateDTO HILDeviceDataApplication::getState() {
    HILDeviceStateDTO state = controller == nullptr ? HILDeviceStateDTO{} : controller->getDeviceState();
    state.scopeRunning = scopeRunning.load();
    state.logging = logging.load();
    state.scopeProgress = 0.0;
    return state;
}

void HILDeviceDataApplication::multiSignalRead(const TimedMultiSignalSample& sample) {
    // While the scope runs, the latest values, the buffers and the log stay as they were.
    if (scopeRunning.load()) {
        return;
    }
    // The shorter side decides: of 5 values for a list of 3 signals 3 are used, and with 2 values
    // the third signal keeps its last value.
    const std::size_t covered = std::min(sample.values.size(), readList.size());
    for (std::size_t i = 0; i < covered; ++i) {
        *statusSlots[i] = sample.values[i];
    }
    if (!signalBuffers.empty()) {
        for (std::size_t i = 0; i < covered; ++i) {
            for (auto& [name, buffer] : signalBuffers) {
                if (buffer->configuration.signal == readList[i]) {
                    buffer->append(sample.values[i], sample.time);
                }
            }
        }
    }
    if (logging.load()) {
        writeLogRecord(sample);
    }
}

void HILDeviceDataApplication::multiSignalReadBatch(const TimedMultiSignalBatch& batch) {
    // An empty batch has to leave here: frames - 1 below is unsigned and would wrap round to a
    // huge index.
    if (scopeRunning.load() || batch.frames == 0) {
        return;
    }
    const std::size_t covered = std::min(batch.signals, readList.size());
    // The latest values need the newest frame alone, as the earlier ones would be overwritten at
    // once: of 4 frames, frame 3 is used.
    const std::size_t last = batch.frames - 1;
    for (std::size_t i = 0; i < covered; ++i) {
        *statusSlots[i] = batch.value(last, i);
    }
    if (!signalBuffers.empty()) {
        // Each buffer gets its samples in the order the per-sample path gives them.
        for (auto& [name, buffer] : signalBuffers) {
            bufferColumns.clear();
            for (std::size_t i = 0; i < covered; ++i) {
                if (buffer->configuration.signal == readList[i]) {
                    bufferColumns.push_back(i);
                }
            }
            // Frames outside, columns inside: a buffer whose signal sits in columns 1 and 4 gets
            // frame 0 column 1, frame 0 column 4, then frame 1 column 1. With no matching column
            // the loop ends at once.
            for (std::size_t f = 0; f < batch.frames && !bufferColumns.empty(); ++f) {
                for (const std::size_t column : bufferColumns) {
                    buffer->append(batch.value(f, column), batch.times[f]);
                }
            }
        }
    }
    if (logging.load()) {
        writeLogRecords(batch);
    }
}

void HILDeviceDataApplication::writeLogRecords(const TimedMultiSignalBatch& batch) {
    logRecordColumns.clear();
    for (std::size_t i = 0; i < logColumns.size(); ++i) {
        const std::uint64_t column = logColumns[i];
        // One comparison sorts out both missing cases, provided kNotStreamed is larger than any
        // real column number; the branches below tell them apart for the warning.
        if (column < batch.signals) {
            logRecordColumns.push_back(batch.column(static_cast<std::size_t>(column)));
            continue;
        }
        // Recorded as 0.0, and said so as writeLogRecord says it.
        if (zeroColumn.size() < batch.frames) {
            // Grows at most once in a batch, before the first pointer to it is taken, because the
            // frame count is the same for each column. Pointers already in logRecordColumns
            // therefore stay valid.
            zeroColumn.resize(batch.frames, 0.0);
        }
        logRecordColumns.push_back(zeroColumn.data());
        if (column == kNotStreamed) {
            warnOnce(logSignals[i],
                     "trimSampleSignals: ID not found: " + logSignals[i] + "  " + std::to_string(i) + "  0");
        } else {
            warnOnce(logSignals[i], "trimSampleSignals: Bad list index: " + logSignals[i] + "  " + std::to_string(i) +
                                        "  " + std::to_string(column));
        }
    }
    // A stopped writer takes the flag down, so later batches do not reach it.
    if (logWriter->writeRecords(batch.times, logRecordColumns, batch.frames) ==
        LogBufferController::RecordResult::Stopped) {
        logging.store(false);
    }
}

void HILDeviceDataApplication::writeLogRecord(const TimedMultiSignalSample& sample) {
    // trimSampleSignals through the columns worked out when the lists last changed.
    logRecord.time = sample.time;
    // One value for each logged signal, present or not, so that the log's columns stay aligned.
    // With a, b and c logged but only a and c streamed, logColumns is 0, kNotStreamed, 1, and the
    // sample 5, 7 is recorded as 5, 0, 7.
    logRecord.values.assign(logSignals.size(), 0.0);
    for (std::size_t i = 0; i < logColumns.size(); ++i) {
        const std::uint64_t column = logColumns[i];
        if (column < sample.values.size()) {
            logRecord.values[i] = sample.values[column];
        } else if (column == kNotStreamed) {
            warnOnce(logSignals[i],
                     "trimSampleSignals: ID not found: " + logSignals[i] + "  " + std::to_string(i) + "  0");
        } else {
            warnOnce(logSignals[i], "trimSampleSignals: Bad list index: " + logSignals[i] + "  " + std::to_string(i) +
                                        "  " + std::to_string(column));
        }
    }
    if (logWriter->writeRecord(logRecord.time, logRecord.values) == LogBufferController::RecordResult::Stopped) {
        // The writer has closed the file and said why; later samples must not each report it again.
        logging.store(false);
    }
}

TimedMultiSignalSample HILDeviceDataApplication::trimSampleSignals(std::vector<std::string> names,
                                                                   const TimedMultiSignalSample& sample) {
    TimedMultiSignalSample result;
    trimInto(names, sample, result);
    return result;
}

// Looks each name up in readListIndex on every call, where writeLogRecord uses prepared columns.
// Names without a value keep the 0.0 assigned at the start.
void HILDeviceDataApplication::trimInto(const std::vector<std::string>& names, const TimedMultiSignalSample& sample,
                                        TimedMultiSignalSample& result) {
    result.time = sample.time;
    result.values.assign(names.size(), 0.0);
    for (std::size_t i = 0; i < names.size(); ++i) {
        const auto found = readListIndex.find(names[i]);
        if (found == readListIndex.end()) {
            warnOnce(names[i], "trimSampleSignals: ID not found: " + names[i] + "  " + std::to_string(i) + "  0");
        } else if (found->second >= sample.values.size()) {
            warnOnce(names[i], "trimSampleSignals: Bad list index: " + names[i] + "  " + std::to_string(i) + "  " +
                                   std::to_string(found->second));
        } else {
            result.values[i] = sample.values[found->second];
        }
    }
}

// The caller holds the lock and has already brought readList, readListIndex and logSignals up to
// date. It has to run after a change to any of them, or deliveries would go by stale columns.
void HILDeviceDataApplication::rebuildColumnsLocked() {
    // Entries of an unordered map stay where they are when others are added, so the sample path can keep pointers.
    statusSlots.clear();
    for (const std::string& name : readList) {
        // try_emplace leaves an existing value alone: a signal that stays in the list keeps its
        // last value, and a new one starts at 0.0. Signals that leave the list keep their entry
        // too, so getSignalValue goes on giving their last value.
        statusSlots.push_back(&statusValues.try_emplace(name, 0.0).first->second);
    }
    logColumns.clear();
    for (const std::string& name : logSignals) {
        const auto found = readListIndex.find(name);
        logColumns.push_back(found == readListIndex.end() ? kNotStreamed : found->second);
    }
}

void HILDeviceDataApplication::warnOnce(const std::string& name, const std::string& message) {
    const std::uint64_t generation = logGeneration.load();
    // configureLogBuffer and startLogging only raise the counter; the set is emptied here, at the
    // first warning after that. Each signal is thus reported once per recording and not once per
    // sample.
    if (generation != warnedGeneration) {
        warnedSignals.clear();
        warnedGeneration = generation;
    }
    if (warnedSignals.insert(name).second) {
        ostrel::log << ostrel::WARNING << message << std::endl;
    }
}

double HILDeviceDataApplication::getSignalValue(const std::string& name) {
    std::lock_guard<Spinlock> guard(*spinlock);
    const auto found = statusValues.find(name);
    return found == statusValues.end() ? 0.0 : found->second;
}

void HILDeviceDataApplication::addSignalBuffer(const std::string& name, SignalBufferConfiguration& configuration) {
    auto created = std::make_shared<SignalBufferController>(configuration);
    // Keeps the replaced buffer until the lock is released, so that freeing its samples does not
    // hold up a delivery. The new buffer is made before the lock for the same reason.
    std::shared_ptr<SignalBufferController> replaced;
    {
        std::lock_guard<Spinlock> guard(*spinlock);
        std::shared_ptr<SignalBufferController>& slot = signalBuffers[name];
        replaced = std::move(slot);
        slot = std::move(created);
    }
}

void HILDeviceDataApplication::removeSignalBuffer(const std::string& name) {
    // Declared before the guard on purpose: locals are destroyed in reverse order, so the lock is
    // released first and the buffer freed after it.
    std::shared_ptr<SignalBufferController> removed;
    std::lock_guard<Spinlock> guard(*spinlock);
    const auto found = signalBuffers.find(name);
    if (found != signalBuffers.end()) {
        removed = std::move(found->second);
        signalBuffers.erase(found);
    }
}

void HILDeviceDataApplication::removeAllSignalBuffers() {
    std::unordered_map<std::string, std::shared_ptr<SignalBufferController>> removed;
    std::lock_guard<Spinlock> guard(*spinlock);
    // The swap empties the map in one short step; the buffers are freed after the lock is
    // released, as in removeSignalBuffer.
    removed.swap(signalBuffers);
}

std::unique_ptr<TimedSignalBuffer> HILDeviceDataApplication::getSignalBuffer(const std::string& name) {
    std::shared_ptr<SignalBufferController> buffer;
    {
        std::lock_guard<Spinlock> guard(*spinlock);
        const auto found = signalBuffers.find(name);
        if (found != signalBuffers.end()) {
            // The shared pointer keeps the buffer alive for the copy made after the lock is
            // released, even if it is removed or replaced meanwhile.
            buffer = found->second;
        }
    }
    return buffer ? buffer->snapshot() : std::make_unique<TimedSignalBuffer>();
}

void HILDeviceDataApplication::readSignalBuffer(const std::string& name, TimedSignalBuffer& into) {
    std::shared_ptr<SignalBufferController> buffer;
    {
        std::lock_guard<Spinlock> guard(*spinlock);
        const auto found = signalBuffers.find(name);
        if (found != signalBuffers.end()) {
            buffer = found->second;
        }
    }
    if (buffer) {
        buffer->readInto(into);
    } else {
        // Clears what the caller's buffer held, so that samples from an earlier read do not pass
        // for this signal's.
        into = TimedSignalBuffer();
    }
}

void HILDeviceDataApplication::configureStatusReadList(std::vector<std::string> signals) {
    {
        // The unit's write thread reads the list too, when it ends a completed scope capture.
        std::lock_guard<Spinlock> guard(*spinlock);
        statusSignals = std::move(signals);
    }
    // Called once the block above has released the lock, because updateReadList takes it again.
    updateReadList();
}

void HILDeviceDataApplication::updateReadList() {
    // The GUI thread and the unit's write thread (ending a completed scope capture) both come here. The list is
    // chosen and stored in one locked step, and every queued programming sends the list stored last, so the unit
    // ends up streaming the list this object decodes whichever of them comes last.
    {
        std::lock_guard<Spinlock> guard(*spinlock);
        HILDeviceController::ReadListConfiguration configuration;
        configuration.withTime = true;
        // Scope mode streams the scope's signals alone; logged signals are added in the other mode
        // only, and only while logging is set.
        if (scopeMode.load()) {
            configuration.signals = scopeSignals;
            configuration.decimation = static_cast<std::uint16_t>(scopeDecimationExponent);
            configuration.triggerEnabled = !triggerSignal.empty();
            if (configuration.triggerEnabled) {
                configuration.triggerSignal = triggerSignal;
                configuration.triggerLevel = triggerLevel;
                configuration.triggerEdge = triggerEdge;
            }
        } else {
            configuration.decimation = static_cast<std::uint16_t>(statusDecimation);
            configuration.signals = statusSignals;
            if (logging.load()) {
                configuration.signals.insert(configuration.signals.end(), logSignals.begin(), logSignals.end());
                // Sorting brings equal names together for unique to drop, so a signal both shown
                // and logged is streamed once: status c, a and logged b, a give a, b, c.
                std::sort(configuration.signals.begin(), configuration.signals.end());
                configuration.signals.erase(std::unique(configuration.signals.begin(), configuration.signals.end()),
                                            configuration.signals.end());
            }
        }
        readListIndex.clear();
        for (std::size_t i = 0; i < configuration.signals.size(); ++i) {
            readListIndex[configuration.signals[i]] = i;
        }
        readList = configuration.signals;
        rebuildColumnsLocked();
        // Moved from last, as the index and readList above are still filled from its signals.
        programmedList = std::move(configuration);
    }
    if (controller != nullptr) {
        controller->addRequest(
            std::weak_ptr<void>(alive),
            [this] {
                HILDeviceController::ReadListConfiguration latest;
                {
                    std::lock_guard<Spinlock> guard(*spinlock);
                    // Copied, so that setReadList runs with the lock released and deliveries can
                    // go on meanwhile.
                    latest = programmedList;
                }
                this->controller->setReadList(latest);
            },
            "update read list");
    }
}

std::vector<std::string> HILDeviceDataApplication::getReadList() {
    std::lock_guard<Spinlock> guard(*spinlock);
    return readList;
}

bool HILDeviceDataApplication::configureLogBuffer(std::vector<std::string> signals, const std::string& url,
                                                  bool overwrite, std::string* refusal) {
    // A new file starts a new round of warnings, even for signals reported before.
    logGeneration.fetch_add(1);
    const auto existing =
        overwrite ? LogBufferController::ExistingFile::Overwrite : LogBufferController::ExistingFile::Refuse;
    // The file is made before the lock is taken: the unit's samples are never held up by a file being opened.
    std::optional<LogBufferController::StartedLog> started = logWriter->start(signals, url, existing, refusal);
    // The file and the list of logged signals change together, so no sample meets one without the other.
    std::lock_guard<Spinlock> guard(*spinlock);
    if (!started) {
        logWriter->drop(std::move(signals), url);
        // Nothing to record into: leave the logging state clean rather than refusing every sample.
        logging.store(false);
        return false;
    }
    logWriter->take(std::move(*started));
    // Signals the present read list lacks are marked kNotStreamed until updateReadList runs with
    // logging set.
    logSignals = std::move(signals);
    rebuildColumnsLocked();
    return true;
}

void HILDeviceDataApplication::startLogging() {
    logGeneration.fetch_add(1);
    // Sets the flag alone: neither the file nor the unit's read list is touched here.
    logging.store(true);
}

void HILDeviceDataApplication::stopLogging() {
    {
        // A delivery holds this lock from its check of the flag to its record: once the flag is cleared here, no
        // record can reach the file being closed (and be reported as refused).
        std::lock_guard<Spinlock> guard(*spinlock);
        logging.store(false);
    }
    // Closed after the lock is released, so that deliveries do not wait for the file. The read
    // list is left alone: the logged signals are streamed until the next updateReadList.
    logWriter->close();
}

void HILDeviceDataApplication::setLogSizeLimit(std::uint64_t bytes) {
    logWriter->setSizeLimit(bytes);
}

std::uint64_t HILDeviceDataApplication::getLogSizeLimit() {
    return logWriter->getSizeLimit();
}
