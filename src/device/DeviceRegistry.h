#pragma once

#include <memory>
#include <string>
#include <unordered_map>

class Device;

// The units the studio has connected, by serial number. Removing an entry destroys the unit, its threads first. The
// discovery and the services that manage units change the map directly; the owner keeps the registry alive longer
// than anything that reads a unit's description.
class DeviceRegistry {
public:
    DeviceRegistry();
    virtual ~DeviceRegistry();

    DeviceRegistry(const DeviceRegistry&) = delete;
    DeviceRegistry& operator=(const DeviceRegistry&) = delete;

    // The unit registered under the serial number (exact match), or null.
    Device* getDevice(const std::string& serial) const;
    // Every unit that has the project loaded keeps it under its new name: what it runs is the same project.
    void renameLoadedProject(const std::string& oldName, const std::string& newName);

    std::unordered_map<std::string, std::unique_ptr<Device>> devices;
};
