#include "device/DeviceRegistry.h"

#include "device/Device.h"

DeviceRegistry::DeviceRegistry() = default;

DeviceRegistry::~DeviceRegistry() = default;

Device* DeviceRegistry::getDevice(const std::string& serial) const {
    auto found = devices.find(serial);
    return found == devices.end() ? nullptr : found->second.get();
}
