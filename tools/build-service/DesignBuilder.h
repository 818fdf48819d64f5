#pragma once

#include "platform/DeviceImage.h"

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

namespace build_service {

class BuildError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// One entry of the interface description.
struct DesignSignal {
    std::string name;
    std::string type;
    std::uint32_t address = 0;
    std::string defaultValue;
    bool writable = false;
    bool isPublic = false;
};

// What a build produces from a netlist: the interface description and the device image, and the signals both list.
struct DesignBuild {
    std::vector<DesignSignal> signals;
    ostrel::DeviceImage image;
    std::string interfaceYaml;
    std::vector<std::uint8_t> imageBytes;
};

// Turns a netlist into the unit's register map: the control registers at fixed addresses, then, in the netlist's
// component order, one read-only signal per I/O port and measuring item and one writable parameter per component
// value. The rules are documented in tools/build-service/README.md.
class DesignBuilder {
public:
    static constexpr std::uint32_t globalControlAddress = 0x0001;
    static constexpr std::uint32_t timingControlAddress = 0x0002;
    static constexpr std::uint32_t readBackConfigAddress = 0x0003;
    static constexpr std::uint32_t timeLowAddress = 0x0004;
    static constexpr std::uint32_t readBackAddress0 = 0x0010;
    static constexpr std::uint32_t firstDesignAddress = 0x0100;

    // Throws BuildError with a message naming what is wrong in the netlist.
    static DesignBuild build(const std::string& netlistYaml, const std::string& buildMode);
};

} // namespace build_service
