#pragma once

#include "device/DeviceConfiguration.h"
#include "device/DeviceDTO.h"
#include "device/DeviceRunConfigurator.h"
#include "model/resources/Monitor.h"

#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

class DeviceService;
class HILDeviceController;
class ProjectService;
class UIGraphicsAccesoryBuilder;

// Keeps a unit's selections (its DeviceConfiguration) consistent with its
// project and applies them: the log setup and log path, the monitor's read list
// and plot buffers, the scope capture, the parameter values and the execution
// speed. Every operation is keyed by the unit's serial number and runs on the
// GUI thread; work on the unit itself is queued on its controller. A selection
// is changed on a copy and the whole configuration is then stored back in the
// registered unit. An unknown serial number reads as a default configuration
// and stores nothing.
class DeviceConfigService : public DeviceRunConfigurator {
public:
    // The scope settings of one capture, as the scope screen offers them.
    struct DeviceScopeConfig {
        // The log setup whose enabled signals are captured.
        std::string logSetup;
        // Empty for no trigger.
        std::string triggerSignal;
        // Capture length in seconds.
        double timeSpan = 1.0;
        // Decimation exponent: one sample every 2^rateIndex ticks of 100 ns (0
        // "Every Sample" to 8 "1/256").
        std::int64_t rateIndex = 0;
        // In the trigger signal's unit.
        double triggerLevel = 0.0;
        // 0 "Rising", 1 "Falling".
        std::int64_t edge = 0;
    };

    // The speeds the configuration screen offers, by index: "Real Time", "1/2",
    // ... "1/256".
    static constexpr std::uint32_t kSlowestSpeedIndex = 8;

    DeviceConfigService(DeviceService& deviceService, ProjectService& projectService);
    ~DeviceConfigService() override;

    DeviceConfigService(const DeviceConfigService&) = delete;
    DeviceConfigService& operator=(const DeviceConfigService&) = delete;

    // A snapshot of the registered unit; the default record for an unknown serial
    // number.
    DeviceDTO getDevice(const std::string& serial) const;
    // Replaces the unit's selections as a whole; nothing for an unknown serial
    // number.
    void storeConfiguration(const std::string& serial, const DeviceConfiguration& configuration);

    // Names of the resources of a kind in the unit's project, ascending; empty
    // when the project is not open.
    std::vector<std::string> getResourcesAvailable(const std::string& serial, const std::string& kind) const;
    // The open projects whose folder holds a device image, ascending: those a unit can load. As a look beside the
    // window found them last (see ProjectService::builtWhenLastSeen): the window's thread looks at no disk.
    std::vector<std::string> getBuiltProjects() const;
    // The unit's selections with those its project no longer has repaired, stored
    // back and returned: a missing log setup is cleared and logging switched off;
    // a missing monitor becomes the project's first that can be read (the first
    // when none can, or none); a missing scope log setup is cleared.
    DeviceConfiguration getCheckedConfiguration(const std::string& serial) override;

    // Chooses the log file of the unit's log setup: the project's "log" folder,
    // numbered unless overwriting.
    void configLogUrl(const std::string& serial);
    // Signals switched on (text exactly "1") in the log setup and known to the
    // last build, ascending.
    std::vector<std::string> getEnabledSignals(const std::string& serial, const std::string& logSetup);
    // Starts or stops signal logging as the unit's selections say. Logging that is asked for and cannot start
    // (its log setup cannot be read or logs no signal of the last build, or the log file cannot be made) leaves
    // recording off, and the user is told why; a log setup that logs nothing also switches logging off. A link, a
    // pipe or a device at the log file's name (or a file there that may not be overwritten) is not written: recording
    // stays off and the answer names it, for the caller to refuse the run with; empty otherwise.
    std::string loadLogConfiguration(const std::string& serial) override;
    // Where the messages for the user go; none are shown without it.
    void setMessageBuilder(UIGraphicsAccesoryBuilder* builder) { messages = builder; }
    static constexpr const char* kNoLogTitle = "No log is recorded";

    // The monitor, with its bindings to signals that the last build lacks
    // cleared. Empty when its file was not read; `refusal`, when given, then
    // says why for the user (with the line and column of the fault where the
    // reader knows them), and is emptied otherwise.
    Monitor getMonitor(const std::string& serial, const std::string& monitorName, std::string* refusal = nullptr);
    // The monitor to preselect among the project's monitors: the first whose
    // file can be read; the first when none can; none when there are none.
    std::string preferredMonitor(const std::string& serial, const std::vector<std::string>& monitors);
    // Gives the unit's data application the monitor's status read list and plot
    // buffers.
    void loadMonitorConfiguration(const std::string& serial) override;
    // Selects the monitor when the project has it, otherwise none.
    void setMonitor(const std::string& serial, const std::string& monitorName);

    // Stores the scope settings and starts a capture. A span that is not a
    // positive number of seconds, a rate the unit has not, or a capture too large
    // for memory is refused: nothing starts, and false is returned with the
    // reason in refusal.
    bool triggerScope(const std::string& serial, const DeviceScopeConfig& config, std::string* refusal = nullptr);

    // The parameter values of a configuration; the build's default values for
    // "default" or the empty name. Texts that are not numbers are left out.
    std::unordered_map<std::string, double> getConfigurationSignals(const std::string& serial,
                                                                    const std::string& configurationName);
    // Queues writing the values of the unit's parameter configuration into the
    // unit. A value that its parameter rejects is not written; the rejection is
    // logged.
    void loadParameterConfiguration(const std::string& serial);
    // Queues writing the unit's execution speed into its "TIMING_CTRL" register.
    void setExecutionIndex(const std::string& serial) override;

    // Writes a value in the signal's unit through its typed parameter (unit's
    // write thread). Nothing is written, and false returned, for a name the unit
    // does not know or a value its parameter rejects (logged).
    static bool writeSignalValue(HILDeviceController& controller, const std::string& name, double value);
    // The "TIMING_CTRL" word of a speed index: (index << 8) | (2^index - 1) for
    // the offered speeds, 0 otherwise.
    // A number read from the start of a text as strtod reads it in the C locale
    // (files always write a point); empty when there is none, it is out of range
    // or it is not finite.
    static std::optional<double> readNumber(const std::string& text);

private:
    bool isAvailable(const std::string& serial, const std::string& kind, const std::string& name) const;
    // The signals getEnabledSignals names; nothing when the log setup cannot be read.
    std::optional<std::vector<std::string>> enabledSignalsOf(const std::string& serial, const std::string& logSetup);
    // Logs and tells the user that the unit records no log in this run, and why.
    void tellNoLog(const DeviceDTO& device, const std::string& why);
    std::vector<std::string> signalsOfLastBuild(const std::string& projectName);

    DeviceService& deviceService;
    ProjectService& projectService;
    UIGraphicsAccesoryBuilder* messages = nullptr;
};
