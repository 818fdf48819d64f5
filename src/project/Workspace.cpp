#include "project/Workspace.h"

#include "device/Device.h"

Workspace::Workspace() = default;

Workspace::~Workspace() = default;

Device* Workspace::getDevice(const std::string& key) const {
    auto found = devices.find(key);
    return found == devices.end() ? nullptr : found->second.get();
}
