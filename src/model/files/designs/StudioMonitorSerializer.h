#pragma once

#include "model/files/ResourceSerializer.h"

// Writes a Monitor as a monitor file: `widgets` alone.
class StudioMonitorSerializer : public ResourceSerializer {
public:
    ~StudioMonitorSerializer() override = default;

    std::vector<char> serialize(const Resource& resource) override;
    std::vector<char> serialize() override;
};
