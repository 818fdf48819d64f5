#pragma once

#include "model/signals/SignalBuffers.h"
#include "ui/device/DeviceScreenBase.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// The scope screen of a unit's device tab: the capture's settings, its play and stop button and the captured waves.
class DeviceScopeScreenBase : public DeviceScreenBase {
public:
    struct ScopeScreenState {
        // The project's log setups, ascending.
        std::vector<std::string> logSetups;
        std::string logSetup;
        // Decimation exponent: "Every Sample", "1/2", ... "1/256" (0 to 8).
        std::int64_t rateIndex = 0;
        // Capture length in seconds.
        double timeSpan = 0.0;
        // The empty text (no trigger) followed by the enabled signals of logSetup.
        std::vector<std::string> triggerSignals;
        // Empty for no trigger.
        std::string triggerSignal;
        // 0 "Rising", 1 "Falling".
        std::int64_t edge = 0;
        double triggerLevel = 0.0;
        // A capture was requested and its data not yet handed over.
        bool running = false;
        // The project has at least one log setup.
        bool enabled = false;
        // Why the last start was refused; empty otherwise.
        std::string message;
    };

    ~DeviceScopeScreenBase() override = default;

    virtual void setState(ScopeScreenState& state) = 0;
    // Shows a capture and takes it over.
    virtual void setScopeView(std::unique_ptr<NamedTimedMultiSignalBuffer> capture) = 0;
    virtual ScopeScreenState getState() = 0;
};
