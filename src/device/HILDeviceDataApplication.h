#pragma once

#include "device/HILDeviceStateDTO.h"
#include "device/SignalBufferController.h"
#include "device/controller/HILDeviceController.h"
#include "device/signals/SignalReadListeners.h"
#include "device/signals/TimedSignalSample.h"
#include "device/transport/Spinlock.h"
#include "model/signals/PlotHistoryBudget.h"
#include "model/signals/SignalBuffers.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

class LogBufferController;

// The data side of one unit. It listens to the unit's samples, keeps the latest value of every streamed signal,
// fills the per-signal buffers the monitor plots draw, chooses the unit's read list and records the signal log.
//
// The unit's parse thread delivers samples holding the stream parser's notification lock; this class uses that same
// lock for everything the GUI thread reads or changes, so the two never overlap.
class HILDeviceDataApplication : public MultiSignalReadListener {
public:
    explicit HILDeviceDataApplication(HILDeviceController& controller);
    ~HILDeviceDataApplication() override;

    HILDeviceDataApplication(const HILDeviceDataApplication&) = delete;
    HILDeviceDataApplication& operator=(const HILDeviceDataApplication&) = delete;

    // Parse thread, notification lock held.
    void multiSignalRead(const TimedMultiSignalSample& sample) override;
    // The same for a run of samples: latest values from its last sample, buffers and log record by record.
    bool acceptsBatches() override { return true; }
    void multiSignalReadBatch(const TimedMultiSignalBatch& batch) override;

    virtual HILDeviceStateDTO getState();
    // The signals the monitor needs; reprograms the read list.
    virtual void configureStatusReadList(std::vector<std::string> signals);
    // A copy of the buffer kept under the name; empty when there is none. The stream is held up only for the look-up
    // and the hand-over of what is new, never for the copy (see SignalBufferController).
    virtual std::unique_ptr<TimedSignalBuffer> getSignalBuffer(const std::string& name);
    // Makes into the buffer kept under the name, emptied when there is none. A copy kept from one read to the next
    // costs what changed since (SignalBufferController::readInto).
    virtual void readSignalBuffer(const std::string& name, TimedSignalBuffer& into);
    // Creates or replaces the buffer kept under the name.
    virtual void addSignalBuffer(const std::string& name, SignalBufferConfiguration& configuration);
    virtual void removeSignalBuffer(const std::string& name);
    virtual void removeAllSignalBuffers();
    // The latest streamed value of the signal; 0.0 when it has never been streamed.
    virtual double getSignalValue(const std::string& name);

    // Opens the log file at `url` and writes its header for the signals; a file already there is overwritten only
    // when `overwrite` is set. False when the log cannot be started (the file cannot be opened, too many signals):
    // recording is then off, and an ERROR says why. When something at the file's name is in the way (a link, a pipe,
    // a device, or a file not to be overwritten), `refusal` (when given) names it for the user.
    virtual bool configureLogBuffer(std::vector<std::string> signals, const std::string& url, bool overwrite = true,
                                    std::string* refusal = nullptr);
    virtual void startLogging();
    virtual void stopLogging();
    // Largest log file in bytes, 0 for none; recording stops at it with a WARNING.
    virtual void setLogSizeLimit(std::uint64_t bytes);
    std::uint64_t getLogSizeLimit();

    // Chooses the read list (scope, status and log, or status), rebuilds the name positions and queues the
    // programming of the unit.
    virtual void updateReadList();
    // One value per name, in the order of the names, taken from the sample by read-list position; 0.0 for a name
    // that the unit does not stream (warned about once per recording).
    virtual TimedMultiSignalSample trimSampleSignals(std::vector<std::string> names,
                                                     const TimedMultiSignalSample& sample);

    // For tests and status displays.
    bool isLogging() const { return logging.load(); }
    std::vector<std::string> getReadList();

protected:
    // An application bound to no unit: it keeps values, buffers and logs but programs nothing. For records and
    // doubles that need an application without a unit behind it.
    HILDeviceDataApplication();

    std::atomic<bool> scopeRunning{false};
    std::atomic<bool> scopeMode{false};
    std::atomic<bool> logging{false};
    std::uint32_t scopeDecimationExponent = 0;
    std::uint32_t statusDecimation = ostrel::plot_history::kStatusDecimation;
    std::vector<std::string> readList;
    std::unordered_map<std::string, std::uint64_t> readListIndex;
    std::unordered_map<std::string, double> statusValues;
    // Shared with the readers that are merging a buffer's news when it is removed.
    std::unordered_map<std::string, std::shared_ptr<SignalBufferController>> signalBuffers;
    std::vector<std::string> statusSignals;
    std::vector<std::string> scopeSignals;
    std::string triggerSignal;
    double triggerLevel = 0.0;
    std::int32_t triggerEdge = 0;
    std::unique_ptr<LogBufferController> logWriter;
    std::vector<std::string> logSignals;
    Spinlock* spinlock;
    // Null only for an application bound to no unit.
    HILDeviceController* controller;

private:
    // The unit's write thread, once its link broke: a recording in progress is closed, so that its file stays
    // readable up to the last whole record, and a WARNING says so once the file is closed.
    void closeRecordingOfLostUnit();
    void writeLogRecord(const TimedMultiSignalSample& sample);
    void writeLogRecords(const TimedMultiSignalBatch& batch);
    // Works out where each read-list value and each logged signal sits in a sample; under the notification lock,
    // whenever the read list or the logged signals change.
    void rebuildColumnsLocked();
    // trimSampleSignals into a record that is reused from sample to sample.
    void trimInto(const std::vector<std::string>& names, const TimedMultiSignalSample& sample,
                  TimedMultiSignalSample& result);
    void warnOnce(const std::string& name, const std::string& message);

    // Keeps queued requests from running once this object is gone.
    std::shared_ptr<int> alive = std::make_shared<int>(0);
    std::weak_ptr<void> controllerLifetime;
    // Logged signals already warned about in the current recording (parse thread); cleared when the generation
    // moves on (a new configuration).
    std::unordered_set<std::string> warnedSignals;
    std::atomic<std::uint64_t> logGeneration{0};
    std::uint64_t warnedGeneration = 0;
    // The record being written (parse thread).
    TimedMultiSignalSample logRecord;
    // Scratch of the batch path (parse thread): the sample columns of the logged signals (zeros for one the samples do
    // not carry), and the read-list positions of one buffer's signal.
    std::vector<const double*> logRecordColumns;
    std::vector<double> zeroColumn;
    std::vector<std::size_t> bufferColumns;
    static constexpr std::uint64_t kNotStreamed = ~std::uint64_t{0};
    // The status value of each read-list position, and the read-list position of each logged signal.
    std::vector<double*> statusSlots;
    std::vector<std::uint64_t> logColumns;
    // The read list chosen last, which every queued programming of the unit sends (under the notification lock).
    HILDeviceController::ReadListConfiguration programmedList;
    // The lock of an application bound to no unit.
    Spinlock ownLock;
};
