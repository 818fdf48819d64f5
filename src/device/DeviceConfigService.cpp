/*
 * Turns the selections in a unit's configuration into work for its application and controller:
 * signals to log, to read for the monitor, to capture with the scope, and parameter values to
 * write. A method fetches a snapshot of the unit by serial number, changes a copy of its
 * configuration and stores that copy whole. A snapshot does not follow later stores, so it must be
 * fetched again after another method has stored. Signals of log setups and monitors count only
 * while the project's last build knows them. Parameter values and the execution index reach the
 * controller as requests.
 */
#include "device/DeviceConfigService.h"

#include "core/Logger.h"
#include "core/NumberText.h"
#include "core/files/DiskEntries.h"
#include "core/files/PathText.h"
#include "device/Device.h"
#include "device/DeviceRegistry.h"
#include "device/DeviceService.h"
#include "device/HILDeviceDataApplication.h"
#include "device/controller/HILDeviceController.h"
#include "device/protocol/RegisterWriter.h"
#include "device/recording/LogFileNaming.h"
#include "device/scope/HILDeviceScopeApplication.h"
#include "device/scope/MultiSignalBufferController.h"
#include "device/signals/SignalWriter.h"
#include "device/signals/Translator.h"
#include "model/resources/Configuration.h"
#include "model/resources/LogSetup.h"
#include "model/resources/ResourceKinds.h"
#include "model/signals/SignalBuffers.h"
#include "project/ProjectService.h"
#include "project/RefusalText.h"
#include "ui/MessageKind.h"
#include "ui/UIGraphicsAccesoryBuilder.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <map>
#include <memory>
#include <set>
#include <utility>

namespace {

// Items of these kinds only add their signal to the status read list. Plot is missing here on
// purpose: it needs a signal buffer as well, and loadMonitorConfiguration handles it in a branch
// of its own.
constexpr const char* kMonitorBindingKinds[] = {"AnalogMeasurement", "AnalogActuator", "DigitalMeasurement",
                                                "DigitalActuator"};

std::vector<std::string> resourceSegments(const std::string& projectName, const std::string& kind,
                                          const std::string& name) {
    // The kind has to stay third, since loadDocument quotes segments[2] when it names the expected
    // kind of file.
    return {"projects", projectName, kind, name};
}

// The document of a loaded resource when it is of the expected kind; otherwise null, and `refusal`, when given,
// says why.
template <typename Document>
std::shared_ptr<Document> loadDocument(ProjectService& projects, const std::vector<std::string>& segments,
                                       std::string* refusal = nullptr) {
    // The cast gives null both for a handle without a resource and for a resource of another type.
    // The returned pointer shares ownership, so the document outlives the handle, which is
    // destroyed on return.
    const std::unique_ptr<ResourceDTO> handle = projects.loadResource(segments);
    std::shared_ptr<Document> document = handle ? std::dynamic_pointer_cast<Document>(handle->resource) : nullptr;
    // Success clears the text, so a caller may reuse one string for several loads. A failure is
    // told in three ways: no handle at all, a handle without a reason, and a handle that brings
    // its own reason, which is passed on as it is.
    if (refusal != nullptr) {
        if (document != nullptr) {
            refusal->clear();
        } else if (handle == nullptr) {
            *refusal = "the file could not be opened or read";
        } else if (handle->refusal.empty()) {
            *refusal = "the file is damaged or is not a " + segments[2] + " file";
        } else {
            *refusal = handle->refusal;
        }
    }
    return document;
}

} // namespace

DeviceConfigService::DeviceConfigService(DeviceService& deviceService, ProjectService& projectService)
    : deviceService(deviceService), projectService(projectService) {}

DeviceConfigService::~DeviceConfigService() = default;

DeviceDTO DeviceConfigService::getDevice(const std::string& serial) const {
    return deviceService.getDevice(serial);
}

// Replaces the whole configuration, so the caller must start from a fresh copy or it undoes what
// was stored in between. A serial number the registry does not know is ignored.
void DeviceConfigService::storeConfiguration(const std::string& serial, const DeviceConfiguration& configuration) {
    if (Device* device = deviceService.getRegistry().getDevice(serial)) {
        device->configuration = configuration;
    }
}

std::vector<std::string> DeviceConfigService::getResourcesAvailable(const std::string& serial,
                                                                    const std::string& kind) const {
    const std::string projectName = getDevice(serial).configuration.projectName;
    if (projectName.empty()) {
        return {};
    }
    // The project is a local copy or snapshot here, so the names are copied out before it goes. A
    // kind the project has no entry for gives an empty list, just as a unit without a project
    // does.
    const ProjectDTO project = projectService.getProject(projectName);
    const auto found = project.resources.find(kind);
    if (found == project.resources.end()) {
        return {};
    }
    return {found->second.begin(), found->second.end()};
}

std::vector<std::string> DeviceConfigService::getBuiltProjects() const {
    std::vector<std::string> built;
    for (const std::string& name : projectService.getProjectNames()) {
        if (projectService.builtWhenLastSeen(name)) {
            built.push_back(name);
        }
    }
    return built;
}

bool DeviceConfigService::isAvailable(const std::string& serial, const std::string& kind,
                                      const std::string& name) const {
    const std::vector<std::string> names = getResourcesAvailable(serial, kind);
    return std::find(names.begin(), names.end(), name) != names.end();
}

// Drops selections whose resource is no longer in the project and stores the result, so that later
// readers see the same state. A lost log setup also switches its flag off, while a lost monitor is
// replaced: with "A" gone and "B" and "C" left, "B" is taken if it can be read, else "C". A
// monitor that is still there keeps its selected flag as it was.
DeviceConfiguration DeviceConfigService::getCheckedConfiguration(const std::string& serial) {
    DeviceConfiguration configuration = getDevice(serial).configuration;
    const std::vector<std::string> logSetups = getResourcesAvailable(serial, resource_kind::LOGSETUP);
    const std::vector<std::string> monitors = getResourcesAvailable(serial, resource_kind::MONITOR);
    auto has = [](const std::vector<std::string>& names, const std::string& name) {
        return std::find(names.begin(), names.end(), name) != names.end();
    };
    if (!has(logSetups, configuration.logSetupName)) {
        configuration.logSetupName.clear();
        configuration.logEnabled = false;
    }
    if (!has(monitors, configuration.monitorName)) {
        configuration.monitorName = preferredMonitor(serial, monitors);
        configuration.monitorSelected = !monitors.empty();
    }
    if (!has(logSetups, configuration.scopeLogSetupName)) {
        configuration.scopeLogSetupName.clear();
        configuration.scopeLogSetupSelected = false;
    }
    storeConfiguration(serial, configuration);
    return configuration;
}

// The chosen path and name go only into the stored configuration. A caller holding an earlier
// snapshot has to fetch the unit again to see them.
void DeviceConfigService::configLogUrl(const std::string& serial) {
    DeviceConfiguration configuration = getDevice(serial).configuration;
    const std::string folder = projectService.getProject(configuration.projectName).path.getUrl();
    const LogFileName chosen = chooseLogFile(folder, configuration.logSetupName, configuration.logOverwrite);
    configuration.logFileUrl = chosen.path;
    configuration.logName = chosen.name;
    storeConfiguration(serial, configuration);
}

std::vector<std::string> DeviceConfigService::signalsOfLastBuild(const std::string& projectName) {
    std::vector<std::string> names;
    if (projectName.empty()) {
        return names;
    }
    const std::shared_ptr<const ProjectInterface> built = projectService.getProjectSignals(projectName);
    names.reserve(built->signals.size());
    for (const auto& entry : built->signals) {
        names.push_back(entry.first);
    }
    // enabledSignalsOf and getMonitor look names up with binary_search, which gives wrong answers
    // on an unsorted list.
    std::sort(names.begin(), names.end());
    return names;
}

// An unreadable log setup and one that enables nothing both come out as an empty list.
// loadLogConfiguration needs to tell them apart and calls enabledSignalsOf itself.
std::vector<std::string> DeviceConfigService::getEnabledSignals(const std::string& serial,
                                                                const std::string& logSetupName) {
    return enabledSignalsOf(serial, logSetupName).value_or(std::vector<std::string>{});
}

// No value means that the unit has no project or the log setup could not be loaded; an empty list
// means that it was loaded but enables no signal of the last build.
std::optional<std::vector<std::string>> DeviceConfigService::enabledSignalsOf(const std::string& serial,
                                                                              const std::string& logSetupName) {
    const std::string projectName = getDevice(serial).configuration.projectName;
    if (projectName.empty()) {
        return std::nullopt;
    }
    const auto logSetup =
        loadDocument<LogSetup>(projectService, resourceSegments(projectName, resource_kind::LOGSETUP, logSetupName));
    if (!logSetup) {
        return std::nullopt;
    }
    std::vector<std::string> enabled;
    const std::vector<std::string> known = signalsOfLastBuild(projectName);
    for (const auto& [signal, text] : logSetup->signals) {
        // Only the exact text "1" enables a signal; "0", "true" or "01" leave it out. A signal
        // that was enabled but has since left the build is passed over without a message.
        if (text == "1" && std::binary_search(known.begin(), known.end(), signal)) {
            enabled.push_back(signal);
        }
    }
    return enabled;
}

// The returned text is the reason configureLogBuffer gave for refusing, left for the caller to
// report. Every other outcome returns empty text: recording started, logging is off, there is no
// application, or tellNoLog has already told the user.
std::string DeviceConfigService::loadLogConfiguration(const std::string& serial) {
    const DeviceDTO device = getDevice(serial);
    if (!device.application) {
        return {};
    }
    // Logging that is switched off, or that has no setup chosen, is a normal state: it stops
    // recording without a warning.
    if (!device.configuration.logEnabled || device.configuration.logSetupName.empty()) {
        device.application->stopLogging();
        return {};
    }
    const std::string logSetup = quotedName(device.configuration.logSetupName);
    std::optional<std::vector<std::string>> signals = enabledSignalsOf(serial, device.configuration.logSetupName);
    if (!signals || signals->empty()) {
        // With the flag stored as off, the next call takes the quiet branch above instead of
        // warning again. The folder and file failures further down leave the flag on, so a later
        // call tries once more.
        DeviceConfiguration configuration = device.configuration;
        configuration.logEnabled = false;
        storeConfiguration(serial, configuration);
        tellNoLog(device, "its log setup " + logSetup +
                              (signals ? " logs no signal of the project's last build" : " could not be read") +
                              ", so logging was switched off.");
        return {};
    }
    // A file, or a link to nowhere or round in a loop, where the project's log folder goes: nothing can be recorded
    // there, and the warning says why.
    const std::string logPlace = ostrel::path_text::joinPaths(
        {projectService.getProject(device.configuration.projectName).path.getUrl(), resource_kind::LOG});
    // Checked before configLogUrl, so a blocked folder leaves the stored log path and name
    // untouched. No file has been chosen yet at this point, so the warning names the one built
    // from the log setup's own name.
    if (const std::string notFolder = ostrel::disk_entries::whyNotAFolder(logPlace); !notFolder.empty()) {
        const std::string url = ostrel::path_text::joinPaths(
            {logPlace, resource_kind::fileNameOf(resource_kind::LOG, device.configuration.logSetupName)});
        tellNoLog(device,
                  "the log file " + url + " could not be written (its folder " + logPlace + " " + notFolder + ").");
        return {};
    }
    configLogUrl(serial);
    // Fetched anew, because configLogUrl has just stored the path and the snapshot in device still
    // holds the former one.
    const std::string url = getDevice(serial).configuration.logFileUrl;
    // A project gets its log folder with its first recording.
    std::string logFolder;
    EntryResult made = ostrel::disk_entries::getDirectoryPath(url, logFolder);
    if (made.ok() && !logFolder.empty()) {
        made = ostrel::disk_entries::createDirectory(logFolder); // refused when it is there already
    }
    std::string folderFault;
    // A failure here does not end the call. The log file is still tried, and the folder's fault
    // reaches the user only as an explanation if that fails too.
    if (made.failed()) {
        folderFault = made.message();
        ostrel::log << ostrel::ERROR << "Cannot create the log folder " << logFolder << ": " << folderFault
                    << std::endl;
    }
    device.application->setLogSizeLimit(device.configuration.logSizeLimitBytes());
    // The file first: a sample meeting the logging flag before its file would be refused and reported. A log that
    // cannot be started leaves recording off (the data application logs why).
    std::string refusal;
    // The list of signals is moved out here and must not be used below.
    if (device.application->configureLogBuffer(std::move(*signals), url, device.configuration.logOverwrite, &refusal)) {
        device.application->startLogging();
        return {};
    }
    // A refusal with a reason goes back to the caller without being shown here. A failure without
    // one is taken as a file that could not be written, and is reported together with any folder
    // fault.
    if (!refusal.empty()) {
        return refusal;
    }
    tellNoLog(device,
              "the log file " + url + " could not be written" +
                  (folderFault.empty() ? std::string() : " (its folder could not be made: " + folderFault + ")") + ".");
    return {};
}

void DeviceConfigService::tellNoLog(const DeviceDTO& device, const std::string& why) {
    const std::string text =
        "The unit " + (device.name.empty() ? device.serialNumber : device.name) + " records no log in this run: " + why;
    ostrel::log << ostrel::WARNING << text << std::endl;
    // Without a message display the warning is found in the log alone.
    if (messages != nullptr) {
        messages->showMessage(MessageKind::Warning, kNoLogTitle, text);
    }
}

// The result is a copy adapted to the last build. A unit without a project gives an empty monitor
// and an empty refusal; a monitor that cannot be loaded gives an empty one with the reason in
// refusal.
Monitor DeviceConfigService::getMonitor(const std::string& serial, const std::string& monitorName,
                                        std::string* refusal) {
    if (refusal != nullptr) {
        refusal->clear();
    }
    const std::string projectName = getDevice(serial).configuration.projectName;
    Monitor monitor;
    if (projectName.empty()) {
        return monitor;
    }
    if (const auto loaded = loadDocument<Monitor>(
            projectService, resourceSegments(projectName, resource_kind::MONITOR, monitorName), refusal)) {
        // Copied, so that clearing signals below does not change the loaded document, which others
        // may share.
        monitor = *loaded;
    }
    const std::vector<std::string> known = signalsOfLastBuild(projectName);
    for (auto& entry : monitor.items) {
        // The index operator adds an empty "Signal" to an item that has none, so each item
        // returned carries the attribute. A signal the build does not know is emptied, but its
        // item stays on the monitor.
        std::string& signal = entry.second.attributes["Signal"];
        if (!std::binary_search(known.begin(), known.end(), signal)) {
            signal.clear();
        }
    }
    return monitor;
}

std::string DeviceConfigService::preferredMonitor(const std::string& serial, const std::vector<std::string>& monitors) {
    const std::string projectName = getDevice(serial).configuration.projectName;
    // Loads the monitors in list order and stops at the first that can be read, so a damaged file
    // at the front does not hide a good one behind it.
    for (const std::string& name : monitors) {
        if (loadDocument<Monitor>(projectService, resourceSegments(projectName, resource_kind::MONITOR, name))) {
            return name;
        }
    }
    // None can be read: the first, whose screen then says why.
    return monitors.empty() ? std::string() : monitors.front();
}

void DeviceConfigService::loadMonitorConfiguration(const std::string& serial) {
    const DeviceDTO device = getDevice(serial);
    if (!device.application) {
        return;
    }
    // No refusal is asked for: a monitor that cannot be read comes back empty, and the steps below
    // then remove the buffers and set an empty read list.
    const Monitor monitor = getMonitor(serial, device.configuration.monitorName);
    // A set, so that a signal shown by several items is listed once.
    std::set<std::string> readSignals;
    std::vector<SignalBufferConfiguration> buffers;
    // Items in name order, so that the buffers are added the same way every time.
    std::map<std::string, const DesignItem*> items;
    for (const auto& entry : monitor.items) {
        // The map points into monitor, which therefore has to stay unchanged until the loop below
        // is done.
        items.emplace(entry.first, &entry.second);
    }
    for (const auto& [name, item] : items) {
        const std::string& kind = item->spec.typeName;
        const auto signal = item->attributes.find("Signal");
        const std::string signalName = signal == item->attributes.end() ? std::string() : signal->second;
        if (std::find(std::begin(kMonitorBindingKinds), std::end(kMonitorBindingKinds), kind) !=
            std::end(kMonitorBindingKinds)) {
            readSignals.insert(signalName);
        } else if (kind == "Plot") {
            readSignals.insert(signalName);
            const auto span = item->attributes.find("TimeSpan");
            const std::optional<double> seconds =
                span == item->attributes.end() ? std::nullopt : readNumber(span->second);
            // The buffer is named after the item, not the signal, so two plots of one signal get a
            // buffer each with their own span. A missing or unreadable TimeSpan falls back to 1.0:
            // "2.5" gives 2.5, while "abc" gives 1.0.
            buffers.push_back(SignalBufferConfiguration{name, signalName, seconds.value_or(1.0), true});
        }
    }
    // The old buffers go first, so that a plot which is no longer on the monitor leaves none
    // behind and a changed span takes effect.
    device.application->removeAllSignalBuffers();
    for (SignalBufferConfiguration& buffer : buffers) {
        device.application->addSignalBuffer(buffer.name, buffer);
    }
    device.application->configureStatusReadList({readSignals.begin(), readSignals.end()});
}

// Only stores the choice; loadMonitorConfiguration applies it to the unit. A name the project does
// not have is stored as empty, and getCheckedConfiguration then picks a replacement if there is
// one.
void DeviceConfigService::setMonitor(const std::string& serial, const std::string& monitorName) {
    DeviceConfiguration configuration = getDevice(serial).configuration;
    configuration.monitorName = isAvailable(serial, resource_kind::MONITOR, monitorName) ? monitorName : "";
    storeConfiguration(serial, configuration);
}

// Runs in a fixed order: check the request, store the selections, configure the buffer, start. A
// refusal by a check changes nothing, while one by configureScopeBuffer comes after the selections
// were stored, and they stay. On success the refusal text is left as it was.
bool DeviceConfigService::triggerScope(const std::string& serial, const DeviceScopeConfig& config,
                                       std::string* refusal) {
    auto refuse = [&](const std::string& message) {
        ostrel::log << ostrel::ERROR << message << std::endl;
        if (refusal) {
            *refusal = message;
        }
        return false;
    };
    const DeviceDTO device = getDevice(serial);
    HILDeviceScopeApplication* scope = HILDeviceScopeApplication::of(device.application);
    if (!scope) {
        return refuse("Scope capture refused: the unit " + serial + " is not connected.");
    }
    // The index is the exponent of the rate: 3 means 1/2^3, one eighth of the full rate. It has to
    // be tested while still signed, since the cast below would turn -1 into 4294967295.
    if (config.rateIndex < 0 || config.rateIndex > MultiSignalBufferController::kMaxDecimation) {
        return refuse("Scope capture refused: the sample rate 1/2^" + std::to_string(config.rateIndex) +
                      " is not supported.");
    }

    MultiSignalBufferConfiguration capture;
    capture.signals = getEnabledSignals(serial, config.logSetup);
    capture.decimation = static_cast<std::uint32_t>(config.rateIndex);
    capture.duration = config.timeSpan;
    capture.triggerSignal = config.triggerSignal;
    capture.triggerLevel = config.triggerLevel;
    capture.triggerEdge = static_cast<std::int32_t>(config.edge);
    // Checked before anything is stored or reserved: a bad span must not reach
    // the unit's selections either.
    const std::string problem = MultiSignalBufferController::checkConfiguration(capture);
    if (!problem.empty()) {
        return refuse(problem);
    }

    DeviceConfiguration configuration = device.configuration;
    configuration.scopeDuration = config.timeSpan;
    configuration.scopeDecimation = capture.decimation;
    // Stores an empty name for a log setup that the project does not list, so that the
    // configuration does not point at a missing resource.
    configuration.scopeLogSetupName =
        isAvailable(serial, resource_kind::LOGSETUP, config.logSetup) ? config.logSetup : "";
    storeConfiguration(serial, configuration);

    const std::string configured = scope->configureScopeBuffer(capture);
    if (!configured.empty()) {
        return refuse(configured);
    }
    scope->startScope();
    return true;
}

std::optional<double> DeviceConfigService::readNumber(const std::string& text) {
    const char* begin = text.c_str();
    char* end = nullptr;
    // errno is not reset by a successful conversion, so an old ERANGE would otherwise be taken for
    // this one.
    errno = 0;
    const double value = ostrel::number_text::cStrtod(begin, &end);
    // Refuses text without a number at its start, overflow such as "1e999", and the words for
    // infinity and not-a-number. Underflow is let through: "1e-400" also sets ERANGE, but its
    // value is zero or close to it.
    if (end == begin || (errno == ERANGE && std::fabs(value) == HUGE_VAL) || !std::isfinite(value)) {
        return std::nullopt;
    }
    return value;
}

std::unordered_map<std::string, double>
DeviceConfigService::getConfigurationSignals(const std::string& serial, const std::string& configurationName) {
    const std::string projectName = getDevice(serial).configuration.projectName;
    std::unordered_map<std::string, double> values;
    if (projectName.empty()) {
        return values;
    }
    // An empty name and "default" both mean the default values of the last build. A named
    // configuration is not filled up with defaults: signals it does not list are missing from the
    // result and so are not written.
    if (configurationName.empty() || configurationName == "default") {
        const std::shared_ptr<const ProjectInterface> built = projectService.getProjectSignals(projectName);
        for (const auto& [name, signal] : built->signals) {
            if (const std::optional<double> value = readNumber(signal.defaultValue)) {
                values[name] = *value;
            }
        }
        return values;
    }
    const auto configuration = loadDocument<Configuration>(
        projectService, resourceSegments(projectName, resource_kind::CONFIGURATION, configurationName));
    // An unreadable configuration gives no values, so loading it writes nothing to the unit.
    if (!configuration) {
        return values;
    }
    for (const auto& [name, text] : configuration->signals) {
        // Text that is not a number leaves its signal out, rather than writing a zero in its
        // place.
        if (const std::optional<double> value = readNumber(text)) {
            values[name] = *value;
        }
    }
    return values;
}

// Returns true once the registers were handed to the writer. An unknown name returns false without
// a log entry, while a rejected value is logged.
bool DeviceConfigService::writeSignalValue(HILDeviceController& controller, const std::string& name, double value) {
    ostrel::Parameter* parameter = controller.getTranslator().findParameter(name);
    if (!parameter) {
        return false;
    }
    // A rejected value leaves the parameter at its old value; sending that again
    // would hide the rejection.
    if (!parameter->set(value)) {
        ostrel::log << ostrel::ERROR << "Value " << value << " rejected for signal " << name << "; not written"
                    << std::endl;
        return false;
    }
    // The registers are generated after set, so they carry the new value; one parameter may need
    // several of them.
    for (const Register& reg : parameter->generateRegisters()) {
        controller.getRegisterWriter().writeRegister(reg);
    }
    return true;
}

void DeviceConfigService::loadParameterConfiguration(const std::string& serial) {
    const DeviceDTO device = getDevice(serial);
    if (!device.controller) {
        return;
    }
    HILDeviceController* controller = device.controller;
    controller->addRequest(
        [controller, values = getConfigurationSignals(serial, device.configuration.parameterConfiguration)] {
            for (const auto& [name, value] : values) {
                // The result is not looked at, so one unknown or rejected signal does not keep the
                // others from being written.
                writeSignalValue(*controller, name, value);
            }
        },
        "load parameter configuration");
}

void DeviceConfigService::setExecutionIndex(const std::string& serial) {
    const DeviceDTO device = getDevice(serial);
    if (!device.controller) {
        return;
    }
    HILDeviceController* controller = device.controller;
    // Copied out of the snapshot, which ends with this call, so the request carries a plain number
    // of its own.
    const unsigned long index = device.configuration.executionSpeed;
    controller->addRequest([controller, index] { controller->setExecutionIndex(index); }, "set execution index");
}
