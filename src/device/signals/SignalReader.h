#pragma once

#include "device/protocol/MultiRegisterReadListener.h"
#include "device/protocol/SingleRegisterReadListener.h"
#include "device/protocol/TimeBaseProvider.h"
#include "device/signals/ScopeTrigger.h"
#include "device/signals/SignalReadListeners.h"
#include "device/signals/TimedSignalSample.h"
#include "device/transport/Spinlock.h"

#include <cstdint>
#include <string>
#include <vector>

class Translator;

namespace ostrel {
class Parameter;
}

// Turns a unit's registers into signal values: read-backs into single samples stamped with the run-time clock,
// sample frames of the read list into multi-signal samples stamped from the unit's "TIME_LO" counter (10 ns per
// count) when the list ends with it. Holds the scope trigger and its pre-trigger history.
//
// The listener calls run on the parse thread with the parser's notification lock held. Every other change comes from
// the write thread: the operations named ...Locked expect that lock held, the others take it.
class SignalReader : public SingleRegisterReadListener, public MultiRegisterReadListener {
public:
    struct CachedTranslator {
        ostrel::Parameter* parameter = nullptr;
        std::uint32_t address = 0xFFFFFFFF;
    };

    static constexpr std::size_t kHistoryLength = 0x40000;
    static constexpr std::size_t kHistoryColumns = 32;
    static constexpr double kSecondsPerTimeCount = 1e-8;

    SignalReader(Translator* translator, Spinlock* notificationLock);
    ~SignalReader() override = default;

    void registerRead(Register reg) override;
    void registersRead(const std::vector<Register>& registers) override;
    // While no trigger captures and every multi-signal listener accepts batches.
    bool acceptsBatches() override;
    // The frames converted a signal at a time and handed on as one batch; the same values and times as frame by
    // frame.
    void registersReadBatch(const RegisterBatch& batch) override;
    // Converts the first count registers through the slot cache and tells the multi-signal listeners.
    void registersReadGeneric(const std::vector<Register>& registers, unsigned long count);

    // Set up before the parse thread starts (or under the lock).
    void setTimeBase(TimeBaseProvider* provider) { timeBase = provider; }
    void addSingleSignalListener(SingleSignalReadListener* listener) { singleSignalListeners.push_back(listener); }
    void addMultiSignalListener(MultiSignalReadListener* listener) { multiSignalListeners.push_back(listener); }

    // Sample times count from 0 again (the start of a run).
    void restartTime();

    void setWithTimeLocked(bool on) { withTime = on ? 1 : 0; }
    // Forgets the cached parameters; needed whenever the tables change.
    void clearCacheLocked();
    // Arms the trigger on a slot. history holds one column of kHistoryLength entries per slot, prepared by the
    // caller outside the lock. Returns false (and disarms) when the signal's address has no item in the tables.
    bool armTriggerLocked(std::int32_t slot, std::uint32_t address, double level, std::int32_t edge,
                          std::vector<std::vector<Register>> history);
    void disarmTriggerLocked();

    // Under the lock, for tests and status displays.
    double sampleTime();
    bool capturing();
    bool withTimeEnabled();
    ScopeTrigger triggerState();

private:
    // Advances the sample time by the "TIME_LO" count in the last register (10 ns per count, 32-bit wrap).
    void advanceTime(const std::vector<Register>& registers);
    void replayHistory(std::size_t slots);

    Translator* translator;
    TimeBaseProvider* timeBase = nullptr;
    std::vector<SingleSignalReadListener*> singleSignalListeners;
    std::vector<MultiSignalReadListener*> multiSignalListeners;
    std::int32_t withTime = 0;
    std::uint64_t cachedCount = 0;
    TimedMultiSignalSample sample;
    std::uint64_t lastTimeCount = 0;
    std::vector<CachedTranslator> translatorCache;
    ScopeTrigger trigger;
    Spinlock* notificationLock;
    std::vector<std::vector<Register>> preTriggerHistory;
    std::uint64_t historyPos = 0;
    std::uint64_t historyCount = 0;
    std::vector<Register> replayRegisters;
    // The batch being handed on: one time per frame, one column of values per signal.
    std::vector<double> batchTimes;
    std::vector<double> batchValues;
};
