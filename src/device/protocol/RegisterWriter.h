#pragma once

#include "device/protocol/DeviceComErrorListener.h"
#include "device/protocol/SingleRegisterReadListener.h"
#include "device/protocol/TimeBaseProvider.h"
#include "device/transport/Spinlock.h"
#include "model/parameters/Register.h"

#include <unordered_map>

class StreamController;

// Turns register writes into host-to-unit frames, each queued three times on the unit's output, and confirms them
// against the unit's read-backs: a write waits in confirmations until a read-back of its address brings the written
// value; one still waiting 2 seconds of run time later is reported as communication error 2.
class RegisterWriter : public SingleRegisterReadListener {
public:
    struct RegisterConfirmation {
        Register reg;
        double time = 0.0;
        // Counts the writes, so that those of one instant keep their order.
        std::uint64_t order = 0;
    };

    static constexpr int kCopiesPerWrite = 3;
    static constexpr double kConfirmationTimeout = 2.0;
    static constexpr double kCheckPeriod = 1.0;

    explicit RegisterWriter(StreamController* stream);

    void setComErrorListener(DeviceComErrorListener* listener) { comErrorListener = listener; }
    void setTimeBase(TimeBaseProvider* provider) { timeBase = provider; }

    // Write thread.
    void writeRegister(const Register& reg);
    // Parse thread: a read-back from the unit.
    void registerRead(Register reg) override;
    // Write thread, every pass once the unit is booted.
    void checkConfirmationTimeouts();
    bool writeOperationsCompleted();
    std::size_t pendingConfirmations();

private:
    double now();

    StreamController* stream;
    std::unordered_map<std::uint32_t, RegisterConfirmation> confirmations;
    DeviceComErrorListener* comErrorListener = nullptr;
    double lastConfirmationCheck = 0.0;
    std::uint64_t writesMade = 0;
    TimeBaseProvider* timeBase = nullptr;
    Spinlock lock;
};
