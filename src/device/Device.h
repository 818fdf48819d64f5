#pragma once

#include "device/DeviceConfiguration.h"
#include "device/DeviceDTO.h"

#include <memory>
#include <string>

class HILDeviceController;
class HILDeviceDataApplication;

// A registered unit, kept in the workspace under its serial number. It owns the unit's controller (and with it the
// unit's threads) and its data application. The controller goes first on destruction: its parse thread calls into
// the application until it is joined.
class Device {
public:
    Device();
    Device(std::string serialNumber, std::string name, std::unique_ptr<HILDeviceController> controller,
           std::unique_ptr<HILDeviceDataApplication> application);
    virtual ~Device();

    Device(const Device&) = delete;
    Device& operator=(const Device&) = delete;

    // A snapshot for the layers above; its pointers live as long as this record.
    DeviceDTO toDTO() const;

    std::string serialNumber;
    std::string name;
    std::unique_ptr<HILDeviceController> controller;
    std::unique_ptr<HILDeviceDataApplication> application;
    DeviceConfiguration configuration;
};
