#include "device/DeviceService.h"

#include "core/FileSystemInterface.h"
#include "core/Logger.h"
#include "device/Device.h"
#include "device/DeviceRegistry.h"
#include "device/controller/HIL1Bootloader.h"
#include "device/controller/HILDeviceController.h"
#include "device/signals/Translator.h"
#include "project/ProjectService.h"

#include <exception>
#include <unordered_map>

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
            FileSystemInterface fileSystem;
            // The signals alone: the project's circuits are not needed here, and may take long to read.
            const std::shared_ptr<const ProjectInterface> built = projects->getProjectSignals(projectName);
            const std::string folder = projects->getProject(projectName).path.getUrl();
            const std::string imagePath = fileSystem.joinPaths({folder, "build", "Ostrel.bin"});
            // Nothing is changed for an image that cannot be booted: the unit keeps running what it has, and host
            // and unit keep agreeing on the tables.
            const std::string fault =
                folder.empty() ? "no device image at " + imagePath : HIL1Bootloader::imageFault(fileSystem, imagePath);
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
