#pragma once

#include "model/files/ResourceSerializer.h"

// Writer of the netlist file that a build submits (see BuildLayout). The resource must be a `Netlist`.
// There is no reader: the file only travels to the build service.
class NetlistSerializer : public ResourceSerializer {
public:
    ~NetlistSerializer() override = default;
    std::vector<char> serialize(const Resource& resource) override;
    std::vector<char> serialize() override;
};
