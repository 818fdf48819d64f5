/*
 * Stands in for the device screens so that controllers can be tested without a user interface. A
 * test fills the choices, lets the controller read them through getState, then checks the states,
 * values or captures it sent back. There is no widget behind these classes, so getShowable answers
 * null.
 */
#pragma once

#include "model/signals/SignalBuffers.h"
#include "ui/device/DeviceConfigurationScreenBase.h"
#include "ui/device/DeviceMonitorScreenBase.h"
#include "ui/device/DeviceMonitorViewBase.h"
#include "ui/device/DeviceScopeScreenBase.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace ostrel_test {

// Screens that record every state they are sent and answer getState with the choices a test sets.
class FakeConfigurationScreen : public DeviceConfigurationScreenBase {
public:
    void* getShowable() override { return nullptr; }
    // Stores a copy, so the record keeps each state as it was when sent.
    void setState(ConfigurationScreenState& state) override { states.push_back(state); }
    ConfigurationScreenState getState() override { return choices; }

    ConfigurationScreenState choices;
    std::vector<ConfigurationScreenState> states;
};

class FakeMonitorView : public DeviceMonitorViewBase {
public:
    void* getShowable() override { return nullptr; }
    std::vector<std::string> getSignalNames() override { return signalNames; }
    std::vector<std::string> getBufferNames() override { return bufferNames; }
    void configureSingleSignalWidget(SingleSignalWidget&, DesignItem&) override {}
    // Keeps the latest value for each name; an earlier one is overwritten.
    void setSignalValue(std::string name, double value) override { values[name] = value; }
    void setSignalBuffer(std::string name, TimedSignalBuffer& buffer) override { buffers[name] = buffer; }

    std::vector<std::string> signalNames;
    std::vector<std::string> bufferNames;
    std::map<std::string, double> values;
    std::map<std::string, TimedSignalBuffer> buffers;
};

class FakeMonitorScreen : public DeviceMonitorScreenBase {
public:
    void* getShowable() override { return nullptr; }
    void setState(MonitorScreenState& state) override { states.push_back(state); }
    void setMonitor(Monitor&) override {}
    // Has no choices to set: the answer is the last state sent, or a default one before the first.
    MonitorScreenState getState() override { return states.empty() ? MonitorScreenState{} : states.back(); }

    std::vector<MonitorScreenState> states;
};

class FakeScopeScreen : public DeviceScopeScreenBase {
public:
    void* getShowable() override { return nullptr; }
    void setState(ScopeScreenState& state) override { states.push_back(state); }
    // Takes ownership, so a capture lives until the test clears the list or the screen is
    // destroyed.
    void setScopeView(std::unique_ptr<NamedTimedMultiSignalBuffer> capture) override {
        captures.push_back(std::move(capture));
    }
    // Does not follow setState: to act on what was shown, a test copies the last recorded state
    // into choices.
    ScopeScreenState getState() override { return choices; }

    ScopeScreenState choices;
    std::vector<ScopeScreenState> states;
    std::vector<std::unique_ptr<NamedTimedMultiSignalBuffer>> captures;
};

} // namespace ostrel_test
