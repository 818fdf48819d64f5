#pragma once

#include "device/HILDeviceDataApplication.h"
#include "device/scope/MultiSignalBufferController.h"

#include <memory>
#include <string>

// A unit's data application with its scope capture: while a capture runs, the unit streams only the captured
// signals, at the capture's rate and optionally from a trigger; every sample goes into the capture until its span or
// room is used up, and the unit then goes back to its status and log signals. The finished (or stopped) capture is
// moved out once.
//
// The parse thread never reprograms the unit itself: when a capture completes it stops decoding the scope list and
// queues the return to the status list on the unit's write thread.
class HILDeviceScopeApplication : public HILDeviceDataApplication {
public:
    explicit HILDeviceScopeApplication(HILDeviceController& controller);
    ~HILDeviceScopeApplication() override;

    // The scope side of a unit's data application; null when it has none.
    static HILDeviceScopeApplication* of(HILDeviceDataApplication* application);

    // Parse thread, notification lock held.
    void multiSignalRead(const TimedMultiSignalSample& sample) override;
    // Not while capturing: a completed capture stops the parser at the sample that completed it.
    bool acceptsBatches() override { return !scopeRunning.load(); }
    void multiSignalReadBatch(const TimedMultiSignalBatch& batch) override;
    HILDeviceStateDTO getState() override;

    // Prepares a new capture of these settings without starting it; the memory is reserved here. Refused, with the
    // reason returned and the previous capture left as it was, for a span that is not a positive number of seconds,
    // an unknown rate or a capture larger than the memory budget.
    virtual std::string configureScopeBuffer(const MultiSignalBufferConfiguration& configuration);
    // Stops the unit's stream, switches the read list to the scope signals and starts streaming them (GUI thread).
    virtual void startScope();
    // Leaves scope mode and restarts the status and log stream; what was captured stays.
    virtual void stopScope();
    // Ends a running capture before it is full, for the reason given (written for the user), which goes with its
    // data. Does nothing when no capture runs.
    void endCapture(const std::string& reason);
    // Stops the unit's multi-register stream and stops decoding it; returns once the write thread has done it. Never
    // from the unit's write thread.
    virtual void stopAndFlushMulti();
    virtual bool isScopeComplete();
    virtual bool isScopeRunning();
    // The capture's signal names and its samples, moved out; the buffer is null when it was moved out already. A
    // capture that ended early, or that holds too little to show, says why.
    virtual std::unique_ptr<NamedTimedMultiSignalBuffer> getScopeData();

    static constexpr const char* kEndedEarly = "The scope capture ended early. ";
    static constexpr const char* kLinkLost = "The link to the unit broke.";

private:
    // Why a capture holds fewer than two samples, when nothing else said so.
    std::string whyEmpty() const;

    MultiSignalBufferController capture;
    // Keeps queued requests from running once this object is gone.
    std::shared_ptr<int> scopeAlive = std::make_shared<int>(0);
    std::weak_ptr<void> unitLifetime;
};
