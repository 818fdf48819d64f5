#pragma once

#include <string>

// A registered unit, kept in the workspace under its serial number.
class Device {
public:
    Device();
    virtual ~Device();

    Device(const Device&) = delete;
    Device& operator=(const Device&) = delete;

    std::string serialNumber;
    std::string name;
};
