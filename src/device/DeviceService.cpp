#include "device/DeviceService.h"

#include "core/Logger.h"
#include "core/files/DiskEntries.h"
#include "device/Device.h"
#include "device/DeviceRegistry.h"
#include "device/HILDeviceDataApplication.h"
#include "device/controller/HIL1Bootloader.h"
#include "device/controller/HILDeviceController.h"
#include "device/scope/HILDeviceScopeApplication.h"
#include "device/signals/Translator.h"
#include "model/resources/BuildLayout.h"
#include "project/ProjectService.h"
#include "project/RefusalText.h"
#include "project/Workspace.h"
#include "ui/MessageKind.h"
#include "ui/UIGraphicsAccesoryBuilder.h"

#include <algorithm>
#include <exception>
#include <unordered_map>

namespace {

// "a", "a and b", "a, b and c".
std::string listed(const std::vector<std::string>& names) {
    std::string text;
    for (std::size_t i = 0; i < names.size(); ++i) {
        text += (i == 0 ? "" : i + 1 == names.size() ? " and " : ", ") + names[i];
    }
    return text;
}

// The selections that named something of the project; the unit's own settings (speed, scope timing, log size limit
// and overwrite) stay.
void forgetProject(DeviceConfiguration& configuration) {
    configuration.projectName.clear();
    configuration.parameterConfiguration.clear();
    configuration.monitorName.clear();
    configuration.logSetupName.clear();
    configuration.scopeLogSetupName.clear();
    configuration.logFileUrl.clear();
    configuration.logName.clear();
    configuration.logEnabled = false;
    configuration.monitorSelected = false;
    configuration.scopeLogSetupSelected = false;
}

} // namespace

DeviceService::DeviceService(DeviceRegistry& registry, ProjectService& projectService)
    : registry(registry), projectService(projectService) {}

DeviceService::~DeviceService() = default;

DeviceDTO DeviceService::getDevice(const std::string& serial) const {
    const Device* device = registry.getDevice(serial);
    return device == nullptr ? DeviceDTO{} : device->toDTO();
}

void DeviceService::loadProject(const std::string& serial, const std::string& projectName) {
    Device* device = registry.getDevice(serial);
    if (device == nullptr || device->controller == nullptr) {
        return;
    }
    DeviceConfiguration configuration = device->configuration;
    configuration.projectName = projectName;
    device->configuration = configuration;

    HILDeviceController* controller = device->controller.get();
    ProjectService* projects = &projectService;
    // Runs on the unit's write thread, which lives no longer than the controller it belongs to.
    controller->addRequest(
        [controller, projects, projectName] {
            // The signals alone: the project's circuits are not needed here, and may take long to read.
            const std::shared_ptr<const ProjectInterface> built = projects->getProjectSignals(projectName);
            const std::string folder = projects->getProject(projectName).path.getUrl();
            const std::string imagePath = build_layout::imagePath(folder);
            // Nothing is changed for an image that cannot be booted: the unit keeps running what it has, and host
            // and unit keep agreeing on the tables.
            const std::string fault =
                folder.empty() ? "no device image at " + imagePath : HIL1Bootloader::imageFault(imagePath);
            if (!fault.empty()) {
                const std::string message =
                    "Cannot load project " + projectName + " onto unit " + controller->getSerialNumber() + ": " + fault;
                ostrel::log << ostrel::ERROR << message << std::endl;
                controller->refuseImage(message);
                return;
            }
            // The tables are emptied first: a name of the previous project must not survive to write to an
            // address that means something else in this one.
            const std::unordered_map<std::string, ProjectSignal>& signals = built->signals;
            controller->changeSignalTables([&signals](Translator& translator) {
                translator.clear();
                for (const auto& [name, signal] : signals) {
                    translator.addSignal(name, signal.type, static_cast<std::uint32_t>(signal.address));
                }
            });
            try {
                controller->bootImage(imagePath);
            } catch (const std::exception& e) {
                ostrel::log << ostrel::ERROR << "Cannot boot project " << projectName << " on unit "
                            << controller->getSerialNumber() << ": " << e.what() << std::endl;
            }
        },
        "load project");
}

std::vector<std::string> DeviceService::unloadProject(const std::string& projectName) {
    std::vector<std::string> serials;
    for (const auto& [serial, unit] : registry.devices) {
        if (unit && !projectName.empty() && unit->configuration.projectName == projectName) {
            serials.push_back(serial);
        }
    }
    std::sort(serials.begin(), serials.end());
    std::vector<std::string> names;
    for (const std::string& serial : serials) {
        Device& unit = *registry.getDevice(serial);
        ostrel::log << ostrel::INFO << "Unit " << serial << " lets go of the project " << projectName << std::endl;
        forgetProject(unit.configuration);
        if (HILDeviceScopeApplication* scope = HILDeviceScopeApplication::of(unit.application.get())) {
            scope->endCapture("The project " + quotedName(projectName) + " was taken off the unit.");
        }
        if (unit.application) {
            // Closed here, so that what was recorded so far is in the file; the project's folder keeps it.
            unit.application->stopLogging();
            unit.application->removeAllSignalBuffers();
        }
        if (HILDeviceController* controller = unit.controller.get()) {
            // After whatever the unit has queued, a load of this project included.
            controller->addRequest([controller] { controller->releaseImage(); }, "unload project");
        }
        names.push_back(unit.name.empty() ? serial : unit.name);
    }
    return names;
}

void DeviceService::followWorkspace(Workspace& workspace, UIGraphicsAccesoryBuilder& messages) {
    workspace.addClosedListener(alive, [this, &messages](const std::string& projectName) {
        const std::vector<std::string> units = unloadProject(projectName);
        if (units.empty()) {
            return;
        }
        const bool one = units.size() == 1;
        const std::string text = "The project " + quotedName(projectName) + " was removed from the studio. " +
                                 (one ? "The unit " : "The units ") + listed(units) + " had" +
                                 " it loaded and let go of it: " + (one ? "it is" : "they are") + " stopped and hold" +
                                 (one ? "s" : "") + " no project now. Load a project on " +
                                 (one ? "its device tab" : "their device tabs") + " to run " + (one ? "it" : "them") +
                                 " again.";
        ostrel::log << ostrel::WARNING << text << std::endl;
        messages.showMessage(MessageKind::Warning, kProjectClosedTitle, text);
    });
}

std::string DeviceService::projectFolder(const std::string& projectName) const {
    return projectName.empty() ? std::string() : projectService.openFolderOf(projectName);
}

bool DeviceService::vanished(const std::string& folder) {
    // A folder whose presence cannot be told (a permission on the way) is not called gone.
    return ostrel::disk_entries::isMissing(folder);
}

std::string DeviceService::vanishedFolderText(const std::string& projectName, const std::string& folder) {
    return "The folder of the project " + quotedName(projectName) + ", " + folder + ", is gone.";
}
