/*
 * Looks units up by exact serial number and carries a project's new name into their stored
 * configurations.
 */
#include "device/DeviceRegistry.h"

#include "device/Device.h"

DeviceRegistry::DeviceRegistry() = default;

DeviceRegistry::~DeviceRegistry() = default;

Device* DeviceRegistry::getDevice(const std::string& serial) const {
    auto found = devices.find(serial);
    return found == devices.end() ? nullptr : found->second.get();
}

void DeviceRegistry::renameLoadedProject(const std::string& oldName, const std::string& newName) {
    for (auto& [serial, unit] : devices) {
        // An entry may hold no unit, so the pointer is tested before the configuration is read.
        if (unit && unit->configuration.projectName == oldName) {
            unit->configuration.projectName = newName;
        }
    }
}
